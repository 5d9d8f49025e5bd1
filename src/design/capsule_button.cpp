#include "design/capsule_button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>

#include "design/fonts.h"
#include "design/icon.h"

namespace tavlen {

CapsuleButton::CapsuleButton(const QString& text, const Look& look, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), look_(look), action_(std::move(action)), press_(this, PressStyle::kDefaultScale) {
    setText(text);
    setAccessibleName(text);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &CapsuleButton::fire);
}

QSize CapsuleButton::sizeHint() const {
    const QFont f = Font::inter(look_.fontSize, look_.weight);
    qreal w = QFontMetricsF(f).horizontalAdvance(text()) + 2 * look_.padX;
    if (look_.leading) w += look_.iconSize + look_.gap;
    if (look_.trailing) w += look_.iconSize + look_.gap;
    return QSize(int(std::ceil(w)), int(std::ceil(look_.height)));
}

void CapsuleButton::fire() {
    auto action = action_;
    if (action) action();
}

void CapsuleButton::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

void CapsuleButton::mousePressEvent(QMouseEvent* e) {
    press_.setPressed(true);
    QAbstractButton::mousePressEvent(e);
}

void CapsuleButton::mouseReleaseEvent(QMouseEvent* e) {
    press_.setPressed(false);
    QPointer<CapsuleButton> self(this);
    QAbstractButton::mouseReleaseEvent(e);
    if (self) update();
}

void CapsuleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, (height() - look_.height) / 2, width(), look_.height);
    press_.apply(p, box);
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
        p.setPen(QPen(T::fg(0.5), 1.5));
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    const QFont f = Font::inter(look_.fontSize, look_.weight);
    const QFontMetricsF fm(f);
    const QColor c = look_.text();
    qreal x = look_.padX;
    const qreal cy = box.center().y();
    if (look_.leading) {
        Icon::paint(p, QRectF(x, cy - look_.iconSize / 2, look_.iconSize, look_.iconSize), *look_.leading,
                    look_.iconWeight, c);
        x += look_.iconSize + look_.gap;
    }
    p.setFont(f);
    p.setPen(c);
    const qreal tw = fm.horizontalAdvance(text());
    p.drawText(QPointF(x, cy + (fm.ascent() - fm.descent()) / 2), text());
    x += tw + look_.gap;
    if (look_.trailing)
        Icon::paint(p, QRectF(x, cy - look_.iconSize / 2, look_.iconSize, look_.iconSize), *look_.trailing,
                    look_.iconWeight, c);
}

}  // namespace tavlen
