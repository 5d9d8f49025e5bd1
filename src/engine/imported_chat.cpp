/*
 * Splits a chat record into its small members and the JSON text of its messages, and joins the two
 * again on request. Both factories set the messages aside only when they form a list made up of
 * objects; in another shape they stay among the fields, where object() finds them.
 */
#include "engine/imported_chat.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "service/json_writer.h"

namespace tavlen {
namespace {

const QString kMessages = QStringLiteral("messages");

bool listOfMaps(const QVariant& v) {
    if (v.typeId() != QMetaType::QVariantList) return false;
    // The type check above makes this cast valid, and reading through it avoids copying a long
    // list. An empty list passes.
    for (const QVariant& e : *static_cast<const QVariantList*>(v.constData()))
        if (e.typeId() != QMetaType::QVariantMap) return false;
    return true;
}

// The JSON value of one small member, as the engine's variant form holds it.
// Members without a value are dropped, as the script's JSON text would leave
// them out.
QJsonValue smallValue(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::QVariantMap: {
            QJsonObject o;
            const auto& map = *static_cast<const QVariantMap*>(v.constData());
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                if (it->isValid()) o.insert(it.key(), smallValue(*it));
            return o;
        }
        case QMetaType::QVariantList: {
            QJsonArray a;
            // An element without a value becomes null here instead of being dropped, so the others
            // keep their places: 1, undefined, 2 gives [1,null,2].
            for (const QVariant& e : *static_cast<const QVariantList*>(v.constData())) a.append(smallValue(e));
            return a;
        }
        case QMetaType::QString:
            return *static_cast<const QString*>(v.constData());
        case QMetaType::Bool:
            return v.toBool();
        case QMetaType::Int:
        case QMetaType::Double:
            return v.toDouble();
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return QJsonValue(QJsonValue::Null);
        default:
            return QJsonValue::fromVariant(v);
    }
}

}  // namespace

ImportedChat ImportedChat::fromVariant(const QVariantMap& record) {
    ImportedChat r;
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        if (!it->isValid()) continue;
        if (it.key() == kMessages && listOfMaps(*it))
            r.messages = jsonText(*it);
        else
            r.fields.insert(it.key(), smallValue(*it));
    }
    return r;
}

ImportedChat ImportedChat::fromObject(const QJsonObject& record) {
    ImportedChat r;
    r.fields = record;
    const QJsonValue list = record.value(kMessages);
    if (!list.isArray()) return r;
    const QJsonArray messages = list.toArray();
    // One element that is not an object is enough to leave the whole list in `fields`, which
    // already holds it, and `messages` empty.
    for (const QJsonValue& m : messages)
        if (!m.isObject()) return r;
    // An empty list gives the text [], which is not itself empty, so hasMessages() is still true
    // and object() restores the list.
    r.messages = QJsonDocument(messages).toJson(QJsonDocument::Compact);
    r.fields.remove(kMessages);
    return r;
}

QJsonObject ImportedChat::object() const {
    QJsonObject o = fields;
    if (hasMessages()) o.insert(kMessages, QJsonDocument::fromJson(messages).array());
    return o;
}

}  // namespace tavlen
