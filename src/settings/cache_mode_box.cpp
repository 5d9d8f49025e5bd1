/*
 * Paints one mode's head and description in a rounded box and tells the layout how tall that box
 * must be at a given width. Measuring and painting both take their runs from boxRuns and the same
 * font and paddings, so the height asked for fits the text drawn.
 */
#include "settings/cache_mode_box.h"

#include <QPainter>
#include <cmath>

#include "design/a11y.h"
#include "design/fonts.h"
#include "design/t.h"
#include "settings/runs_text.h"

namespace tavlen {

namespace {
QList<TextRun> boxRuns(const QString& head, const QString& text, bool active) {
    return {TextRun{head, T::fg, 1, true},
            TextRun{QStringLiteral(" ") + text, active ? T::fg : T::muted, active ? CacheModeBox::kActiveOpacity : 1}};
}
}  // namespace

CacheModeBox::CacheModeBox(const QString& head, const QString& text, QWidget* parent)
    : QWidget(parent), head_(head), text_(text) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // The text is painted and not held by a child label, so assistive tools get it from here.
    A11y::mark(this, QAccessible::StaticText, head_ + QLatin1Char(' ') + text_);
}

void CacheModeBox::setActive(bool on) {
    active_ = on;
    // A repaint is enough: the active state changes only colour and opacity, so the height stays.
    update();
}

int CacheModeBox::heightForWidth(int w) const {
    // At 480 wide the text gets 480 - 28 = 452, and 24 of padding is added to its height; rounding
    // up keeps the last line whole.
    return int(
        std::ceil(RunsText::measure(boxRuns(head_, text_, active_), Font::inter(kFont), w - 2 * kPadX) + 2 * kPadY));
}

QSize CacheModeBox::sizeHint() const {
    return QSize(480, heightForWidth(480));
}

QSize CacheModeBox::minimumSizeHint() const {
    // Before the first layout the width may be 0, which would leave no room for text, so 480
    // stands in.
    return QSize(0, heightForWidth(width() > 0 ? width() : 480));
}

void CacheModeBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(active_ ? T::line2() : T::line(), 1));
    p.setBrush(T::bg());
    p.drawRoundedRect(r, kRadius, kRadius);
    RunsText::paint(p, QRectF(rect()).adjusted(kPadX, kPadY, -kPadX, -kPadY), boxRuns(head_, text_, active_),
                    Font::inter(kFont));
}

}  // namespace tavlen
