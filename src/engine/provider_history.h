#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace tavlen {

// Turns the stored entries of the open chat into the message list of the
// streaming endpoint: messages of one role merged, never starting with the
// assistant, and every tool call answered by a result in the next message.
namespace ProviderHistory {
// The whole history of the chat, ready to send.
QList<QJsonObject> wire(const QList<QJsonObject>& raw);
// The content blocks of one user entry: its pictures and PDFs, then its text.
QJsonArray blocks(const QJsonObject& entry);
// Adds a message with `role`, merging it into the last one of the same role.
void append(QJsonArray& list, const QString& role, const QJsonArray& blocks);
// Drops tool calls without a result right after them and results without a
// call right before them.
QJsonArray paired(const QJsonArray& list);
}  // namespace ProviderHistory

}  // namespace tavlen
