/*
 * Measures and paints a one-line text button from the Look given at construction. sizeHint and
 * paintEvent add up the same padding, icon sizes and gaps. The Look's colours are functions called
 * during each paint, so a changed colour shows at the next repaint.
 */
#include "design/capsule_button.h"

#include <QPainter>
#include <cmath>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"

namespace tavlen {

CapsuleButton::CapsuleButton(const QString& text, const Look& look, std::function<void()> action, QWidget* parent)
    : ShellButton(PressStyle::kDefaultScale, 0.15, parent), text_(text), look_(look) {
    setAction(std::move(action));
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// With the default look, a text 60 wide and a leading icon need 60 + 28 + 14 + 6 = 108 by 32.
QSize CapsuleButton::sizeHint() const {
    const QFont f = Font::inter(look_.fontSize, look_.weight);
    qreal w = QFontMetricsF(f).horizontalAdvance(text_) + 2 * look_.padX;
    if (look_.leading) w += look_.iconSize + look_.gap;
    if (look_.trailing) w += look_.iconSize + look_.gap;
    return QSize(int(std::ceil(w)), int(std::ceil(look_.height)));
}

void CapsuleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (pending()) p.setOpacity(kDimmedOpacity);
    const QRectF box(0, (height() - look_.height) / 2, width(), look_.height);
    applyPress(p);
    const qreal radius = look_.height / 2;
    if (look_.fill) {
        p.setPen(Qt::NoPen);
        p.setBrush((*look_.fill)());
        p.drawRoundedRect(box, radius, radius);
    }
    if (look_.stroke) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen((*look_.stroke)(), 1));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        // Inset by 1 with a 1.5-pixel pen, the ring covers the band from 0.25 to 1.75 pixels
        // inside the edge, so it is not clipped.
        p.setPen(QPen(T::fg(0.5), 1.5));
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    const QFont f = Font::inter(look_.fontSize, look_.weight);
    const QFontMetricsF fm(f);
    const QColor c = look_.text();
    const QColor ic = look_.iconColor ? (*look_.iconColor)() : c;
    qreal x = look_.padX;
    const qreal cy = box.center().y();
    if (look_.leading) {
        Icon::paint(p, QRectF(x, cy - look_.iconSize / 2, look_.iconSize, look_.iconSize), *look_.leading,
                    look_.iconWeight, ic);
        x += look_.iconSize + look_.gap;
    }
    p.setFont(f);
    p.setPen(c);
    const qreal tw = fm.horizontalAdvance(text_);
    // At the hinted width the room equals the text's advance: in the 108-wide case `x` is 34 here
    // and 108 - 14 - 34 = 60.
    const qreal room = width() - look_.padX - x - (look_.trailing ? look_.iconSize + look_.gap : 0);
    // The baseline is set so that ascent and descent together centre on `cy`: with ascent 12,
    // descent 4 and `cy` 16 it lies at 20, and the text spans 8 to 24.
    DrawnText::at(p, QPointF(x, cy + (fm.ascent() - fm.descent()) / 2), text_, room);
    x += tw + look_.gap;
    if (look_.trailing)
        Icon::paint(p, QRectF(x, cy - look_.iconSize / 2, look_.iconSize, look_.iconSize), *look_.trailing,
                    look_.iconWeight, ic);
}

}  // namespace tavlen
