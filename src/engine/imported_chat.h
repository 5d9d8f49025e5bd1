#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

namespace tavlen {

// One imported chat record as the session reader gave it. The members are
// the reader's own (an id, a source, a title, times, a working folder, or
// whatever a script of its own gives); only the messages are held apart, as
// the compact JSON text that goes to the service unchanged. A long session's
// messages are most of its size, and as text they are written once, on the
// reader's thread, instead of being copied into containers and written again
// when the chat is stored.
struct ImportedChat {
    // Every member but a list of message objects.
    QJsonObject fields;
    // The JSON text of the messages when the record has a list of objects
    // there; empty otherwise (a list is never written as nothing).
    QByteArray messages;

    // From the engine's variant form of one record, or its JSON form.
    static ImportedChat fromVariant(const QVariantMap& record);
    static ImportedChat fromObject(const QJsonObject& record);

    QJsonValue value(QLatin1StringView key) const { return fields.value(key); }
    bool hasMessages() const { return !messages.isEmpty(); }
    // The whole record, messages decoded: for reading it member by member.
    QJsonObject object() const;
};

}  // namespace tavlen
