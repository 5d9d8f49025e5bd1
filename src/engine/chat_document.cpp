/*
 * Builds and reads the stored JSON entries of a chat, and turns them into display messages. A turn
 * adds a user entry and a placeholder, and close() later fills that placeholder in place. Reading
 * is tolerant: each field's type is checked, and a value of the wrong type counts as absent.
 * displayAll() combines display(), which converts one entry, with shownIds(), which makes the ids
 * unique over the whole list. The functions keep no state between calls, so the caller owns the
 * entries and their order.
 */
#include "engine/chat_document.h"

#include <chrono>
#include <QSet>
#include <QUuid>

#include "model/repeat_keys.h"

namespace tavlen {

namespace ChatDocument {

namespace {
const QString kId = QStringLiteral("id");
const QString kRole = QStringLiteral("role");
const QString kContent = QStringLiteral("content");
const QString kCreatedAt = QStringLiteral("createdAt");
const QString kParts = QStringLiteral("parts");
const QString kKind = QStringLiteral("kind");
const QString kText = QStringLiteral("text");
const QString kStatus = QStringLiteral("status");
const QString kModel = QStringLiteral("model");
const QString kImages = QStringLiteral("images");
const QString kFiles = QStringLiteral("files");
const QString kName = QStringLiteral("name");
const QString kDataUrl = QStringLiteral("dataUrl");
const QString kWire = QStringLiteral("wire");
const QString kWireContent = QStringLiteral("wireContent");
const QString kAppImage = QStringLiteral("appImage");
const QString kCall = QStringLiteral("call");

QJsonObject textPart(const QString& text) {
    return QJsonObject{{kKind, QStringLiteral("text")}, {kText, text}};
}

// Bytes 01 02 03 of type image/png give "data:image/png;base64,AQID". display() splits such a text
// at its first comma to get the bytes back.
QString dataUrl(const Attachment& a) {
    return QStringLiteral("data:") + a.mediaType + QStringLiteral(";base64,") + QString::fromLatin1(a.data.toBase64());
}

// Strict standard Base64 with padding: any character outside the alphabet,
// white space and line breaks included, makes the whole text invalid.
std::optional<QByteArray> strictBase64(QStringView text) {
    // Padded Base64 comes in groups of four, so "AQI" is refused and "AQI=" passes. Empty text
    // passes too and gives an empty array.
    if (text.size() % 4 != 0) return std::nullopt;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
                        u == '/' || u == '=';
        if (!ok) return std::nullopt;
    }
    // The loop let through ASCII alone, so toLatin1 loses nothing. The decoder still has to refuse
    // what the loop cannot see, such as "=" in the middle.
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return *result;
}

// The entry's parts when they are a list; elements that are not objects are
// left out of every reading.
QJsonArray partsOf(const QJsonObject& entry) {
    const QJsonValue v = entry.value(kParts);
    return v.isArray() ? v.toArray() : QJsonArray();
}
}  // namespace

QString defaultTitle() {
    return QStringLiteral("Новый чат");
}

double nowMs() {
    // Microseconds keep the fraction of the millisecond.
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // 1234567 microseconds become 1234.567; a cast straight to milliseconds would give 1234.
    return double(std::chrono::duration_cast<std::chrono::microseconds>(since).count()) / 1000.0;
}

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString newChatId(double now) {
    // The cast cuts the fraction off: 1234.567 gives "m1234-" and six hex digits. Those digits
    // keep chats made within the same millisecond apart.
    return QStringLiteral("m") + QString::number(qint64(now)) + QLatin1Char('-') + newId().left(6);
}

QJsonObject userEntry(const QString& id, const QString& content, double createdAt,
                      const QList<Attachment>& attachments) {
    QJsonObject e{{kId, id}, {kRole, QStringLiteral("user")}, {kContent, content}, {kCreatedAt, createdAt}};
    // Starts as the typed text and grows by one fenced block per text attachment. "Hi" with a.txt
    // holding "x" becomes "Hi", a blank line, "Attached file `a.txt`:" and x between ``` lines.
    // The entry's "content" stays "Hi", so the chat shows just what was typed.
    QString wire = content;
    QJsonArray images;
    QJsonArray files;
    bool anyText = false;
    for (const Attachment& a : attachments) {
        if (a.kind == Attachment::Kind::text) {
            anyText = true;
            wire += QStringLiteral("\n\nAttached file `") + a.name + QStringLiteral("`:\n```\n") +
                    a.text.value_or(QString()) + QStringLiteral("\n```");
            files.append(QJsonObject{{kName, a.name}});
        } else {
            images.append(QJsonObject{{kName, a.name}, {kDataUrl, dataUrl(a)}});
        }
    }
    // Without a text attachment the wire text would equal "content", so neither key is written.
    if (anyText) {
        e.insert(kWireContent, wire);
        e.insert(kFiles, files);
    }
    if (!images.isEmpty()) e.insert(kImages, images);
    return e;
}

Message userMessage(const QString& id, const QString& content, const QList<Attachment>& attachments) {
    Message m;
    m.id = id;
    m.role = Message::Role::user;
    m.text = content;
    for (const Attachment& a : attachments) {
        // Unlike userEntry, which puts everything but text under "images", this makes a thumbnail
        // of real images alone. Other kinds show by name.
        if (a.kind == Attachment::Kind::image)
            m.thumbs.append(a.data);
        else
            m.files.append(a.name);
    }
    return m;
}

QJsonObject placeholder(const QString& id, const std::optional<QString>& model, double createdAt) {
    // Has the parts, content and status that close() later overwrites, so an entry saved in
    // mid-turn can be read like a finished one.
    QJsonObject e{{kId, id},
                  {kRole, QStringLiteral("assistant")},
                  {kContent, QString()},
                  {kParts, QJsonArray{textPart(QString())}},
                  {kStatus, QString::fromUtf16(kRunning)},
                  {kCreatedAt, createdAt}};
    if (model) e.insert(kModel, *model);
    return e;
}

void close(QJsonObject& entry, const QString& answer, bool failedMark, const QList<ToolStep>& steps,
           const QJsonArray& wire) {
    QJsonArray parts;
    // Steps come first and the answer last: two steps and "Done" give the parts tool, tool, text.
    // Without steps a text part is written even for an empty answer, so "parts" is never empty;
    // with steps an empty answer adds none.
    if (steps.isEmpty()) {
        parts.append(textPart(answer));
    } else {
        for (const ToolStep& s : steps) parts.append(QJsonObject{{kKind, QStringLiteral("tool")}, {kCall, s.dict()}});
        if (!answer.isEmpty()) parts.append(textPart(answer));
    }
    entry.insert(kParts, parts);
    entry.insert(kContent, answer);
    if (!wire.isEmpty()) entry.insert(kWire, wire);
    entry.insert(kStatus, failedMark ? QStringLiteral("error") : QStringLiteral("done"));
}

QList<QJsonObject> forServer(const QList<QJsonObject>& raw) {
    QList<QJsonObject> out;
    out.reserve(raw.size());
    for (const QJsonObject& entry : raw) {
        const QJsonValue images = entry.value(kImages);
        // Entries without pictures pass through unchanged, whatever other keys they hold.
        if (!images.isArray() || images.toArray().isEmpty()) {
            out.append(entry);
            continue;
        }
        QJsonObject copy = entry;
        copy.remove(kImages);
        const QJsonValue filesValue = copy.value(kFiles);
        // Names already listed for text attachments stay in front: files [a.txt] and images
        // [p.png] give [a.txt, p.png]. Without this start value the insert below would replace
        // them.
        QJsonArray files = filesValue.isArray() ? filesValue.toArray() : QJsonArray();
        for (const QJsonValue& image : images.toArray()) {
            const QJsonValue name = image.toObject().value(kName);
            if (name.isString()) files.append(QJsonObject{{kName, name.toString()}});
        }
        copy.insert(kFiles, files);
        out.append(copy);
    }
    return out;
}

QString text(const QJsonObject& entry) {
    const QJsonValue role = entry.value(kRole);
    const QJsonValue content = entry.value(kContent);
    // A user entry shows its typed "content"; its parts and the longer "wireContent" are not
    // looked at.
    if (role.isString() && role.toString() == u"user") return content.isString() ? content.toString() : QString();
    QString joined;
    bool first = true;
    for (const QJsonValue& p : partsOf(entry)) {
        if (!p.isObject()) continue;
        const QJsonObject part = p.toObject();
        const QJsonValue kind = part.value(kKind);
        if (!kind.isString() || kind.toString() != u"text") continue;
        const QJsonValue t = part.value(kText);
        if (!t.isString()) continue;
        // The separator depends on `first`, not on `joined` being empty, so an empty leading part
        // counts: "" and "A" give a blank line before "A".
        if (!first) joined += QStringLiteral("\n\n");
        joined += t.toString();
        first = false;
    }
    // Entries without usable text parts fall back to "content".
    if (!joined.isEmpty()) return joined;
    return content.isString() ? content.toString() : QString();
}

std::optional<Message> display(const QJsonObject& entry) {
    const QJsonValue role = entry.value(kRole);
    if (!role.isString()) return std::nullopt;
    Message m;
    // Any role other than "user" is shown as the assistant's.
    m.role = role.toString() == u"user" ? Message::Role::user : Message::Role::assistant;
    const QJsonValue id = entry.value(kId);
    // An entry without a string id gets a new UUID on every call, so such an id cannot be used to
    // find the entry again.
    m.id = id.isString() ? id.toString() : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QJsonValue status = entry.value(kStatus);

    const QJsonValue files = entry.value(kFiles);
    if (files.isArray()) {
        for (const QJsonValue& f : files.toArray()) {
            const QJsonValue name = f.toObject().value(kName);
            if (name.isString()) m.files.append(name.toString());
        }
    }
    const QJsonValue images = entry.value(kImages);
    if (images.isArray()) {
        for (const QJsonValue& i : images.toArray()) {
            const QJsonObject image = i.toObject();
            const QJsonValue url = image.value(kDataUrl);
            if (url.isString()) {
                const QString s = url.toString();
                const qsizetype comma = s.indexOf(QLatin1Char(','));
                if (s.startsWith(QStringLiteral("data:image")) && comma >= 0) {
                    // A picture that decodes becomes a thumbnail and skips the name below. Other
                    // media types, a missing comma and bad Base64 all fall through to it.
                    if (auto bytes = strictBase64(QStringView(s).mid(comma + 1))) {
                        m.thumbs.append(*bytes);
                        continue;
                    }
                }
            }
            const QJsonValue name = image.value(kName);
            // After forServer or with a text file of the same name, the name may already be
            // listed; it is not added twice.
            if (name.isString() && !m.files.contains(name.toString())) m.files.append(name.toString());
        }
    }
    const QJsonValue model = entry.value(kModel);
    if (model.isString() && m.role == Message::Role::assistant) m.model = model.toString();
    for (const QJsonValue& p : partsOf(entry)) {
        const QJsonObject part = p.toObject();
        const QJsonValue kind = part.value(kKind);
        if (!kind.isString() || kind.toString() != u"tool") continue;
        const QJsonValue call = part.value(kCall);
        if (!call.isObject()) continue;
        if (auto step = ToolStep::from(call.toObject())) m.steps.append(*step);
    }
    m.text = text(entry);
    // An error that left text or steps behind is shown through them. The failed mark is for an
    // answer with nothing else to show.
    m.failed = status.isString() && status.toString() == u"error" && m.text.isEmpty() && m.steps.isEmpty();
    // A stored entry may still have the running status from a turn that never closed. Nothing
    // produces it any more when it is read, so the status is not carried over.
    m.streaming = false;
    const QJsonValue appImage = entry.value(kAppImage);
    if (appImage.isString()) m.image = appImage.toString();
    return m;
}

QStringList shownIds(const QList<QJsonObject>& raw) {
    QSet<QString> ids;
    // All ids are gathered before the first is given out, so RepeatKeys also knows those that come
    // later in the chat.
    for (const QJsonObject& entry : raw)
        if (const QJsonValue id = entry.value(kId); id.isString()) ids.insert(id.toString());
    RepeatKeys keys(std::move(ids));
    QStringList out;
    out.reserve(raw.size());
    for (const QJsonObject& entry : raw) {
        const QJsonValue id = entry.value(kId);
        // An entry without an id still takes a place, which keeps the result aligned with `raw` by
        // index.
        out.append(id.isString() ? keys.next(id.toString()) : QString());
    }
    return out;
}

QList<Message> displayAll(const QList<QJsonObject>& raw) {
    QList<Message> out;
    out.reserve(raw.size());
    const QStringList ids = shownIds(raw);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (auto m = display(raw.at(i))) {
            // Ids are matched by position in `raw`, and entries that display() rejects use theirs
            // up too: if the first of two "a" entries has no role, the second still shows as
            // "a#1". An empty id leaves the UUID from display() in place.
            if (!ids.at(i).isEmpty()) m->id = ids.at(i);
            out.append(std::move(*m));
        }
    }
    return out;
}

QList<QJsonObject> entries(const QJsonArray& messages) {
    QList<QJsonObject> out;
    out.reserve(messages.size());
    for (const QJsonValue& v : messages) {
        if (v.isObject()) out.append(v.toObject());
    }
    return out;
}

}  // namespace ChatDocument

}  // namespace tavlen
