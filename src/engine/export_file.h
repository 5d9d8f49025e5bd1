#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QCoroTask>
#include <functional>

namespace tavlen {

class API;

// The copy of the account's data that the data card offers to save: one
// JSON object of the profile, the linked keys (masked), the memory text,
// every chat with its messages, the sessions and the sign-ins.
//
// A part that could not be read is written as null, never as an empty list
// that would pass for "nothing there": the keys when their request failed,
// and a chat's "messages" when its own request failed or came back empty.
// `unreadKeys` and `unreadChats` say so, for the notice after saving.
struct ExportFile {
    QByteArray data;
    QString name;
    bool unreadKeys = false;
    int unreadChats = 0;

    // Gathers everything from the service and writes the file's text. The
    // security reply, the memory and the chats list are needed: when one of
    // them fails the whole run fails with its error, after every request of
    // the run has ended. `now` is the clock (the system's UTC clock when empty).
    static QCoro::Task<ExportFile> gather(API& api, std::function<QDateTime()> now = {});

    // "tavlen-data-" and the UTC date of `at`, then ".json".
    static QString fileName(const QDateTime& at);
    // The file's object from the replies as read (see gather); `keys` is
    // missing when the keys request failed.
    static QJsonObject build(const QJsonValue& security, const QJsonValue& memory,
                             const std::optional<QJsonArray>& keys, const QJsonArray& chats, const QDateTime& at);
};

}  // namespace tavlen
