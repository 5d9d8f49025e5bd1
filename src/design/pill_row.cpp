/*
 * Arranges child widgets either on one sideways-scrolling line or on wrapped lines, as scrolls()
 * decides from the window's width. place() serves both measuring and moving, so the reported
 * height and the real positions come from the same steps. The scroll offset is held between 0 and
 * scrollRange(), and a breakpoint change resets it.
 */
#include "design/pill_row.h"

#include <QEvent>
#include <QWheelEvent>
#include <cmath>

#include "design/breakpoints.h"

namespace tavlen {

PillRow::PillRow(QWidget* parent) : QWidget(parent) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void PillRow::addWidget(QWidget* w) {
    w->setParent(this);
    pills_.append(w);
    // Needed because setParent() hides the widget.
    w->show();
    updateGeometry();
    place(width(), true);
}

bool PillRow::scrolls() const {
    return Breakpoints::of(this).width < Breakpoints::narrow;
}

// Pills of 50, 60 and 70 give 2 + 50 + 6 + 60 + 6 + 70 = 194; in a row 150 wide that leaves a
// scroll range of 44.
qreal PillRow::rowWidth() const {
    qreal w = 2 * kEndInset;
    for (int i = 0; i < pills_.size(); ++i) w += pills_[i]->sizeHint().width() + (i ? kSpacing : 0);
    return w;
}

qreal PillRow::scrollRange() const {
    return scrolls() ? qMax<qreal>(0, rowWidth() - width()) : 0;
}

void PillRow::setScrollOffset(qreal x) {
    offset_ = qBound<qreal>(0, x, scrollRange());
    place(width(), true);
}

// Lays the pills out; returns the height the row needs at `width`.
qreal PillRow::place(qreal width, bool apply) const {
    if (scrolls()) {
        qreal h = 0;
        for (QWidget* p : pills_) h = qMax<qreal>(h, p->sizeHint().height());
        qreal x = kEndInset - offset_;
        for (QWidget* p : pills_) {
            const QSize s = p->sizeHint();
            if (apply) p->setGeometry(int(std::round(x)), int(std::round((h - s.height()) / 2)), s.width(), s.height());
            x += s.width() + kSpacing;
        }
        return h;
    }
    // Wrapping: a pill that would overflow starts a new line; lines are
    // centred vertically on their tallest pill.
    qreal y = 0, x = 0, lineH = 0;
    QList<QWidget*> line;
    auto flush = [&](bool last) {
        qreal lx = 0;
        for (QWidget* p : line) {
            const QSize s = p->sizeHint();
            if (apply)
                p->setGeometry(int(std::round(lx)), int(std::round(y + (lineH - s.height()) / 2)), s.width(),
                               s.height());
            lx += s.width() + kSpacing;
        }
        y += lineH + (last ? 0 : kSpacing);
        line.clear();
        lineH = 0;
        x = 0;
    };
    for (QWidget* p : pills_) {
        const QSize s = p->sizeHint();
        // At width 120, pills of 50 and 60 take 116 and share a line; a third of 70 starts the
        // next. The check for an empty line gives a pill wider than the row a line of its own, at
        // its full width.
        if (!line.isEmpty() && x + kSpacing + s.width() > width) flush(false);
        x += (line.isEmpty() ? 0 : kSpacing) + s.width();
        line.append(p);
        lineH = qMax<qreal>(lineH, s.height());
    }
    if (!line.isEmpty()) flush(true);
    return y;
}

QSize PillRow::sizeHint() const {
    const int w = int(std::ceil(rowWidth()));
    return QSize(w, int(std::ceil(place(w, false))));
}
QSize PillRow::minimumSizeHint() const {
    // While wrapping, the height comes from heightForWidth() instead.
    return QSize(0, scrolls() ? sizeHint().height() : 0);
}
int PillRow::heightForWidth(int w) const {
    return int(std::ceil(place(w, false)));
}

void PillRow::resizeEvent(QResizeEvent*) {
    // Widening the row shrinks the range, so an old offset could leave a blank space at the end.
    offset_ = qBound<qreal>(0, offset_, scrollRange());
    place(width(), true);
}

bool PillRow::event(QEvent* e) {
    if (e->type() == Breakpoints::changeEvent()) {
        offset_ = 0;
        QSizePolicy sp = sizePolicy();
        sp.setHeightForWidth(!scrolls());
        setSizePolicy(sp);
        // One line that scrolls needs no more than its pills' height; the
        // least height given while it wrapped goes.
        if (scrolls()) setMinimumHeight(0);
        updateGeometry();
        place(width(), true);
    }
    return QWidget::event(e);
}

void PillRow::wheelEvent(QWheelEvent* e) {
    // With nothing to scroll the event goes on to the parent, so the page can scroll.
    if (!scrolls() || scrollRange() <= 0) {
        e->ignore();
        return;
    }
    const QPoint d = e->pixelDelta().isNull() ? e->angleDelta() / 2 : e->pixelDelta();
    // A plain vertical wheel moves the row sideways too. A usual notch of 120 is halved to 60
    // pixels, and turning towards the user gives -60, which adds 60 to the offset.
    setScrollOffset(offset_ - (d.x() != 0 ? d.x() : d.y()));
    e->accept();
}

}  // namespace tavlen
