#pragma once
#include <QWidget>

namespace tavlen {

// Puts `fresh`, a rebuilt part, where `old` stands: into its slot in the
// layout around it and at its geometry, before either is shown or hidden.
// So the part shows at once at the width and the place it will keep, and a
// control of it that takes the focus is brought into view where it really
// is: a widget just made stands at the top left, a hundred pixels wide, and
// one added after the old part stands below it until the next layout pass,
// either of which scrolls the page away. Returns whether `old` was in a
// layout of its parent (else `fresh` is left for the caller to place).
bool takePlace(QWidget* old, QWidget* fresh);

}  // namespace tavlen
