/*
 * Measures and paints a trash icon with a text beside it, and dims both when the button is
 * disabled.
 */
#include "extensions/danger_link.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"

namespace tavlen {

DangerLink::DangerLink(const QString& title, std::function<void()> action, QWidget* parent)
    : ShellButton(0.97, 0.15, parent), title_(title) {
    setAction(std::move(action));
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DangerLink::setDisabled(bool on) {
    // Call this on a DangerLink: QWidget::setDisabled is not virtual, so going through a base
    // pointer leaves disabled_, and with it the dimming, unchanged.
    disabled_ = on;
    setEnabled(!on);
    update();
}

QSize DangerLink::sizeHint() const {
    const QFontMetricsF fm(Font::inter(kFont, QFont::Medium));
    // A title 40.2 wide gives 24 + 14 + 6 + 40.2 = 84.2, rounded up to 85.
    return QSize(int(std::ceil(2 * kPadX + kIcon + kGap + fm.horizontalAdvance(title_))), int(kHeight));
}

void DangerLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    applyPress(p);
    // Set before any drawing, so icon and text fade together.
    if (disabled_) p.setOpacity(kDisabledOpacity);
    const QColor ink = T::danger();
    Icon::paint(p, QRectF(kPadX, (height() - kIcon) / 2, kIcon, kIcon), Ph::trash, PhWeight::regular, ink);
    p.setPen(ink);
    p.setFont(Font::inter(kFont, QFont::Medium));
    DrawnText::line(p, QRectF(kPadX + kIcon + kGap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, title_);
}

}  // namespace tavlen
