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
    // A frame when the leading spoke moves, and only the disc: the row is
    // as wide as its column, and what lies under it would be painted too.
    ticker_.setStep(SpinnerPaint::kStep);
    ticker_.onFrame([this](double) { update(SpinnerPaint::drawn(disc())); });
    ticker_.setEnabled(true);
}

QRectF Spinner::disc() const {
    return QRectF(0, kPadY, SpinnerPaint::kSmall, SpinnerPaint::kSmall);
}

QSize Spinner::sizeHint() const {
    return QSize(int(SpinnerPaint::kSmall), int(std::ceil(SpinnerPaint::kSmall + 2 * kPadY)));
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    SpinnerPaint::paint(p, disc(), T::muted(), AnimClock::now());
}

}  // namespace tavlen
