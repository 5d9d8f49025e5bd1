/*
 * Draws a dot and a wrapping label from one tone and text. set stores the pair, then asks for a
 * new layout and a repaint; the size methods and paintEvent work everything out from it again.
 * They share font() and the text offset kDot + kGap, so the measured wrapping matches the painted
 * one.
 */
#include "extensions/status_dot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/text_block.h"

namespace tavlen {

StatusDot::StatusDot(const QString& tone, const QString& text, QWidget* parent) : QWidget(parent) {
    set(tone, text);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void StatusDot::set(const QString& tone, const QString& text) {
    tone_ = tone;
    text_ = text;
    setAccessibleName(text);
    // The tone counts here too: "on" has a heavier weight, which changes the text's width.
    updateGeometry();
    update();
}

QFont StatusDot::font() const {
    return Font::inter(kFont, tone_ == QLatin1String("on") ? QFont::Medium : QFont::Normal);
}

QSize StatusDot::sizeHint() const {
    const QFontMetricsF fm(font());
    // An advance of 40.3 gives ceil(52.3) + 1 = 54, which leaves the text 42 pixels.
    return QSize(int(std::ceil(kDot + kGap + fm.horizontalAdvance(text_))) + 1, int(std::ceil(fm.height())));
}

QSize StatusDot::minimumSizeHint() const {
    // Narrower than its text it wraps, down to its longest word.
    const qreal word = DrawnText::longestWord(text_, font());
    return QSize(int(std::ceil(kDot + kGap + word)) + 1, int(std::ceil(QFontMetricsF(font()).height())));
}

int StatusDot::heightForWidth(int w) const {
    // Below 13 pixels the text's share would drop under 1 or go negative, so it is held at 1.
    return int(std::ceil(TextBlock::measure(text_, font(), std::max<qreal>(1, w - kDot - kGap), 0)));
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor dot, ink;
    if (tone_ == QLatin1String("on")) {
        dot = T::brand();
        ink = T::fg();
    } else if (tone_ == QLatin1String("warn")) {
        dot = T::warning();
        ink = T::warning();
    } else {
        dot = T::fg(0.25);
        ink = T::muted();
    }
    // The dot stands by the first line.
    const qreal line = QFontMetricsF(font()).height();
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(QRectF(0, (std::min<qreal>(line, height()) - kDot) / 2, kDot, kDot));
    TextBlock::paint(p, QRectF(kDot + kGap, 0, width() - kDot - kGap, height()), text_, font(), ink, 0, Qt::AlignLeft,
                     false);
}

}  // namespace tavlen
