#include "extensions/status_dot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/t.h"

namespace tavlen {

StatusDot::StatusDot(const QString& tone, const QString& text, QWidget* parent) : QWidget(parent) {
    set(tone, text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StatusDot::set(const QString& tone, const QString& text) {
    tone_ = tone;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QFont StatusDot::font() const {
    return Font::inter(kFont, tone_ == QLatin1String("on") ? QFont::Medium : QFont::Normal);
}

QSize StatusDot::sizeHint() const {
    const QFontMetricsF fm(font());
    return QSize(int(std::ceil(kDot + kGap + fm.horizontalAdvance(text_))) + 1, int(std::ceil(fm.height())));
}

QSize StatusDot::minimumSizeHint() const {
    return QSize(int(std::ceil(kDot + kGap + 24)), sizeHint().height());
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
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(QRectF(0, (height() - kDot) / 2, kDot, kDot));
    p.setPen(ink);
    p.setFont(font());
    DrawnText::line(p, QRectF(kDot + kGap, 0, width() - kDot - kGap, height()), Qt::AlignLeft, text_);
}

}  // namespace tavlen
