#pragma once
#include <QColor>

#include "design/t.h"

namespace tavlen {

// The foreground tint of the connect guide's cards, tiles and stepper: the
// text colour of the appearance at `percent` % opacity.
inline QColor tint(double percent) {
    return Color(0x111111, 0xF2F2F3, percent / 100, percent / 100)();
}

}  // namespace tavlen
