#pragma once
#include <QList>
#include <QString>
#include <optional>

namespace tavlen {

// The answer mode the user picked for the chat.
enum class ChatMode { quick, balanced, deep, research };

namespace ChatModes {
// Every mode, in the order the picker lists them.
QList<ChatMode> all();
// "quick", "balanced", "deep", "research"; also the mode's identity.
QString rawValue(ChatMode mode);
// The mode whose raw value equals `raw` exactly (case-sensitive), or none.
std::optional<ChatMode> fromRaw(const QString& raw);
}  // namespace ChatModes

}  // namespace tavlen
