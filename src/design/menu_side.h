#pragma once

namespace tavlen {

// Where a pop-up card opens relative to the control that opened it.
enum class MenuSide { below, above, right };

}  // namespace tavlen
