#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "model/tool_step.h"
#include "model/attachment.h"
#include "model/message.h"

namespace tavlen {

// The form in which the service stores a chat: one JSON object per entry,
// oldest first. The open chat is kept in exactly this form, the display
// messages and the model's history are derived from it, and it is written
// back whole at the end of every turn.
namespace ChatDocument {

// The status of an answer whose turn has not ended yet.
inline constexpr char16_t kRunning[] = u"streaming";
// The title a chat is saved under while it has none of its own.
QString defaultTitle();

// A new chat's id: "m", the whole milliseconds of `now`, "-", six characters
// of a fresh lower-case UUID.
QString newChatId(double now);
// A fresh lower-case UUID text for an entry or a picture.
QString newId();
// The current time in milliseconds since 1970, fraction kept.
double nowMs();

// The entry of a sent user message. Text attachments give "wireContent" and
// "files"; pictures and PDFs give "images" with their data URLs.
QJsonObject userEntry(const QString& id, const QString& content, double createdAt,
                      const QList<Attachment>& attachments = {});
// The display message of a freshly sent user message.
Message userMessage(const QString& id, const QString& content, const QList<Attachment>& attachments = {});
// The entry that stands for an answer while it is being produced; `model` is
// absent for a picture turn.
QJsonObject placeholder(const QString& id, const std::optional<QString>& model, double createdAt);

// Closes the answer entry: parts from the steps and the answer, "content",
// "wire" (only when given) and the final status.
void close(QJsonObject& entry, const QString& answer, bool failedMark, const QList<ToolStep>& steps,
           const QJsonArray& wire);

// The copy that is saved: entries carrying pictures lose "images" and list
// their names in "files" instead. The input is not changed.
QList<QJsonObject> forServer(const QList<QJsonObject>& raw);

// The text an entry shows and that the model reads for a non-user entry.
QString text(const QJsonObject& entry);
// The display form of a stored entry; none when it has no string "role".
std::optional<Message> display(const QJsonObject& entry);
// The display messages of a whole chat, in order. No two share an id: a
// later entry of an id met before shows as that id with "#1", "#2"...
QList<Message> displayAll(const QList<QJsonObject>& raw);
// The id each entry's message shows under in `displayAll`, in the entries'
// order; empty for an entry whose "id" is no string.
QStringList shownIds(const QList<QJsonObject>& raw);

// The entries of a reply's "messages" array; members that are not objects
// are skipped (they could never be shown or sent).
QList<QJsonObject> entries(const QJsonArray& messages);
}  // namespace ChatDocument

}  // namespace tavlen
