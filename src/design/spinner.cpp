#include "design/spinner.h"

#include <QPainter>
#include <cmath>

#include "design/spinner_paint.h"
#include "design/t.h"

namespace tavlen {

Spinner::Spinner(QWidget* parent) : QWidget(parent), ticker_(this) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(SpinnerPaint::kSmall + 2 * kPadY)));
    ticker_.setBusySign(true);
    ticker_.setEnabled(true);
}

QSize Spinner::sizeHint() const {
    return QSize(int(SpinnerPaint::kSmall), int(std::ceil(SpinnerPaint::kSmall + 2 * kPadY)));
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    SpinnerPaint::paint(p, QRectF(0, kPadY, SpinnerPaint::kSmall, SpinnerPaint::kSmall), T::muted(), AnimClock::now());
}

}  // namespace tavlen
