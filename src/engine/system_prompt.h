#pragma once
#include <QString>

#include "model/chat_mode.h"

namespace tavlen {

// The system prompts of a chat answer.
namespace SystemPrompt {
// Who the assistant is; the same for every plain answer.
QString identity();
// The line that asks for the answer mode; empty for the balanced mode.
QString modeLine(ChatMode mode);
// The prompt of a plain answer: identity, mode line, then what the service
// remembers about the user when there is anything.
QString plain(ChatMode mode, const QString& memory);
}  // namespace SystemPrompt

}  // namespace tavlen
