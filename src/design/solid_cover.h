#pragma once

// Surfaces painted solid over the window (a card filled with one opaque
// colour): what a moving drawing under one changes there cannot be seen, so
// the drawing does not repaint it, and nothing that lies over it is painted
// again for its frames. A surface counts only while it is shown and drawn as
// laid out: one that fades or grows in (a graphics effect on it or on an
// ancestor) lets what lies under it show.

#include <QRegion>
#include <QWidget>

#include <functional>

namespace tavlen {

class SolidCover {
public:
    // `surface` hides what lies under it within the region `shape` gives, in
    // its own coordinates: the pixels it paints fully, never the smoothed
    // edge of a rounded corner. Asked on every frame of a drawing under it.
    // The mark goes with the widget.
    static void mark(QWidget* surface, std::function<QRegion()> shape);
    // What the marked surfaces stacked above `under` hide of it, in its own
    // coordinates.
    static QRegion over(const QWidget* under);
    // Whether `a` is painted over `b` in their window: a child over its
    // parent, a later sibling over an earlier one.
    static bool stackedAbove(const QWidget* a, const QWidget* b);
};

}  // namespace tavlen
