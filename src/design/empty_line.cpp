/*
 * Measures wrapped text for the width a layout offers and paints it between equal bands of space.
 * Measuring and painting share one font and padding, so the drawn text fits the reported height. A
 * new text asks for both a new layout and a repaint.
 */
#include "design/empty_line.h"

#include <QPainter>
#include <cmath>

#include "design/fonts.h"
#include "design/t.h"
#include "design/text_block.h"

namespace tavlen {

EmptyLine::EmptyLine(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void EmptyLine::setText(const QString& t) {
    text_ = t;
    updateGeometry();
    update();
}

int EmptyLine::heightForWidth(int w) const {
    return int(std::ceil(TextBlock::measure(text_, Font::inter(kFont), qMax(1, w), 0) + 2 * kPadY));
}

QSize EmptyLine::sizeHint() const {
    // Rounded up: a natural width of 100.2 gives 101, not a width too narrow for one line.
    const int w = int(std::ceil(TextBlock::naturalWidth(text_, Font::inter(kFont))));
    return QSize(w, heightForWidth(qMax(1, w)));
}

void EmptyLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    TextBlock::paint(p, QRectF(0, kPadY, width(), height() - 2 * kPadY), text_, Font::inter(kFont), T::muted(), 0,
                     Qt::AlignHCenter, false);
}

}  // namespace tavlen
