#pragma once
#include <QEvent>
#include <QObject>
#include <QtGlobal>

class QWidget;

namespace tavlen {

// The width of the window's content area, which every view compares with a
// few fixed values to choose a narrow or a wide arrangement. Comparisons are
// strict: below a threshold means width < threshold.
struct Breakpoints {
    qreal width = 1024;

    bool operator==(const Breakpoints&) const = default;

    static constexpr qreal narrow = 640;   // pill rows scroll, grids have one column
    static constexpr qreal medium = 768;   // wider page margins from here on
    static constexpr qreal large = 1024;   // a third grid column, split sections
    static constexpr qreal xlarge = 1280;  // full grid column count
    static constexpr qreal xxlarge = 1536;

    // The value a view sees: that of the nearest ancestor (itself included)
    // that a writer set with `set`, else the default width of 1024.
    static Breakpoints of(const QWidget* w);
    // The window shell writes the measured content width on its content
    // widget; every descendant is told through a `BreakpointsChange` event
    // when the width really changes.
    static void set(QWidget* host, qreal width);
    // The event type sent to descendants of a host whose width changed.
    static QEvent::Type changeEvent();
};

}  // namespace tavlen
