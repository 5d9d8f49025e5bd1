#pragma once
#include <QtGlobal>

namespace tavlen {

// Room that the top bar and the sidebar keep at their leading edge for
// window buttons floating over the content. The desktop's own title bar
// holds them here, so it is zero.
namespace Chrome {
constexpr qreal lights = 0;
}

}  // namespace tavlen
