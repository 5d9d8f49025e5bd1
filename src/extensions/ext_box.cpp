/*
 * Paints a rounded frame, outlined or tinted, around a vertical layout that callers fill through
 * column().
 */
#include "extensions/ext_box.h"

#include <QPainter>
#include <QPainterPath>

#include "design/t.h"

namespace tavlen {

ExtBox::ExtBox(Look look, QWidget* parent) : QWidget(parent), look_(look) {
    // Building the layout with this widget as parent installs it and gives the widget ownership.
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(int(kPadX), int(kPadY), int(kPadX), int(kPadY));
    col_->setSpacing(8);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void ExtBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the 1-pixel outline lands on whole pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, kRadius, kRadius);
    if (look_ == Look::warning) {
        p.fillPath(shape, T::warning(kWarningTint));
        // The tinted look ends here and gets no outline.
        return;
    }
    p.setPen(QPen(T::line(), 1));
    p.drawPath(shape);
}

}  // namespace tavlen
