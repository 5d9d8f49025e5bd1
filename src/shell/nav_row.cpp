/*
 * Sizes and paints the sidebar's navigation rows and group headings in two arrangements, narrow
 * and wide, picked from the window's width. Each sizeHint notes in measuredNarrow_ which
 * arrangement it answered for, and event compares that note with the present width so the layout
 * can be asked again when they differ. Painting looks the width up afresh and uses the note for
 * nothing.
 */
#include "shell/nav_row.h"

#include <QPainter>
#include <QPainterPath>

#include "design/a11y.h"
#include "design/breakpoints.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/faint.h"

namespace tavlen {

namespace {

bool narrowAt(const QWidget* w) {
    return Breakpoints::of(w).width < Breakpoints::medium;
}

// A row's size is asked before its column has the ancestors that carry the
// window's width (the sheet builds its column apart, then hangs it in
// place), and the layout keeps what it was told. Shown, or told of a new
// width, a row measured for the other arrangement is measured again.
void remeasure(QWidget* w, QEvent* e, int measuredNarrow) {
    if (e->type() != Breakpoints::changeEvent() && e->type() != QEvent::Show) return;
    // A negative value means sizeHint has not run yet, so the layout holds no answer that could be
    // out of date.
    if (measuredNarrow >= 0 && measuredNarrow != int(narrowAt(w))) w->updateGeometry();
}

}  // namespace

NavRow::NavRow(const QString& title, Ph icon, PhWeight weight, std::function<bool()> active, bool external,
               std::function<void()> action, QWidget* parent)
    : ShellButton(0.985, 0.15, parent),
      title_(title),
      icon_(icon),
      weight_(weight),
      active_(std::move(active)),
      external_(external) {
    setAction(std::move(action));
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool NavRow::narrow() const {
    return narrowAt(this);
}

QSize NavRow::sizeHint() const {
    measuredNarrow_ = narrow();
    return {200, measuredNarrow_ ? 44 : 36};
}

bool NavRow::event(QEvent* e) {
    remeasure(this, e, measuredNarrow_);
    return ShellButton::event(e);
}

void NavRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    applyPress(p);
    const bool n = narrow();
    const bool on = active();
    const qreal h = hover();
    const QRectF r = rect();
    // The row of the current page keeps a steady 0.08 whatever the pointer does; another row
    // scales its 0.05 by the hover value, so at 0 nothing is filled.
    const qreal wash = on ? 0.08 : 0.05 * h;
    if (wash > 0) {
        QPainterPath path;
        path.addRoundedRect(r, 10, 10);
        p.fillPath(path, faint(wash));
    }
    const qreal iconSize = n ? 20 : 18;
    const qreal spacing = n ? 12 : 10;
    const qreal cy = r.height() / 2;
    const QColor iconColor = on ? T::brand() : mix(T::muted(), T::fg(), h);
    // The icon is centred in a slot 20 wide, so its size does not move the title: an 18 icon
    // starts at 11, a 20 icon at 10.
    Icon::paint(p, QRectF(10 + (20 - iconSize) / 2, cy - iconSize / 2, iconSize, iconSize), icon_, weight_, iconColor);
    qreal right = r.width() - 10;
    if (external_ && (hovered() || n)) {
        Icon::paint(p, QRectF(right - 13, cy - 6.5, 13, 13), Ph::arrowSquareOut, PhWeight::regular, T::faint());
        // Takes the arrow and its gap off the title's room so that text cannot run under it. In a
        // wide row of 200, right goes from 190 to 167 and the title, starting at 40, has 127.
        right -= 13 + spacing;
    }
    const QFont f = Font::inter(n ? 15 : 13.5, QFont::Medium);
    p.setFont(f);
    p.setPen(on ? T::fg() : T::fg(0.7 + 0.3 * h));
    const qreal x = 10 + 20 + spacing;
    DrawnText::line(p, QRectF(x, 0, right - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, title_);
}

GroupLabel::GroupLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    A11y::mark(this, QAccessible::Heading, text_);
}

QSize GroupLabel::sizeHint() const {
    measuredNarrow_ = narrowAt(this);
    const QFontMetricsF fm(Font::inter(measuredNarrow_ ? 13 : 12, QFont::Medium));
    // Must match paintEvent: 40 is the 20 kept free on either side, and 20 is the 16 above the
    // text plus 4 below it.
    return QSizeF(fm.horizontalAdvance(text_) + 40, fm.height() + 20).toSize();
}

bool GroupLabel::event(QEvent* e) {
    remeasure(this, e, measuredNarrow_);
    return QWidget::event(e);
}

void GroupLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The same size choice as in sizeHint; a different font here would not fit the height the
    // layout was given.
    const QFont f = Font::inter(narrowAt(this) ? 13 : 12, QFont::Medium);
    p.setFont(f);
    p.setPen(T::muted());
    const QFontMetricsF fm(f);
    DrawnText::line(p, QRectF(20, 16, width() - 40, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace tavlen
