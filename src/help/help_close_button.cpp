/*
 * Draws a capsule with a cross and a fixed label, set out from the left as padding, icon, gap and
 * text. sizeHint adds up the same parts that paintEvent steps through, so the two must change
 * together.
 */
#include "help/help_close_button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "design/drawn_text.h"
#include "design/faint.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/ph.h"
#include "design/t.h"

namespace tavlen {

namespace {
const QString kHelpCloseText = QStringLiteral("Закрыть");
}

HelpCloseButton::HelpCloseButton(std::function<void()> action, QWidget* parent)
    : ShellButton(PressStyle::kDefaultScale, 0, parent) {
    setAction(std::move(action));
    setAccessibleName(kHelpCloseText);
    setCursor(Qt::PointingHandCursor);
}

QSize HelpCloseButton::sizeHint() const {
    const QFontMetricsF fm(Font::inter(kFont, QFont::Medium));
    return QSize(int(std::ceil(kPadLeading + kIcon + kGap + fm.horizontalAdvance(kHelpCloseText) + kPadTrailing)),
                 int(kHeight));
}

QPainterPath HelpCloseButton::focusRingPath() const {
    QPainterPath path;
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // At the hinted height of 32 the inset leaves 30, and a radius of 15 keeps the ring a capsule.
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return path;
}

void HelpCloseButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    applyPress(p);
    const QRectF r(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(faint(kFill));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QColor c = T::fg();
    Icon::paint(p, QRectF(kPadLeading, r.center().y() - kIcon / 2, kIcon, kIcon), Ph::x, PhWeight::regular, c);
    p.setFont(Font::inter(kFont, QFont::Medium));
    p.setPen(c);
    // The text starts at 10 + 14 + 6 = 30. The rectangle is as wide as the whole button and runs
    // past its right edge; the trailing padding comes from sizeHint.
    DrawnText::line(p, QRectF(kPadLeading + kIcon + kGap, 0, r.width(), r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    kHelpCloseText);
}

}  // namespace tavlen
