#pragma once
#include "design/t.h"

namespace tavlen {

// The shell's wash behind hovered, pressed, active and open controls: the
// foreground pair at one opacity in both appearances.
inline QColor faint(qreal opacity) {
    return Color(0x111111, 0xF2F2F3, opacity, opacity)();
}

}  // namespace tavlen
