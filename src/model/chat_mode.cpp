/*
 * Maps modes to their texts and back. `fromRaw` searches `all()` by `rawValue`, so a new mode must
 * be added to both or its text cannot be read back.
 */
#include "model/chat_mode.h"

namespace tavlen {

namespace ChatModes {

QList<ChatMode> all() {
    return {ChatMode::quick, ChatMode::balanced, ChatMode::deep, ChatMode::research};
}

QString rawValue(ChatMode mode) {
    switch (mode) {
        case ChatMode::quick:
            return "quick";
        case ChatMode::balanced:
            return "balanced";
        case ChatMode::deep:
            return "deep";
        case ChatMode::research:
            return "research";
    }
    // Reached only by a value that is none of the enumerators.
    return "balanced";
}

std::optional<ChatMode> fromRaw(const QString& raw) {
    for (ChatMode m : all())
        if (rawValue(m) == raw) return m;
    return std::nullopt;
}

}  // namespace ChatModes

}  // namespace tavlen
