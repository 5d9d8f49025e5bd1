/*
 * Paints a small turning indicator in the middle of a fixed square, taking its phase from the
 * animation clock at each paint.
 */
#include "extensions/small_spinner.h"

#include <QPainter>

#include "design/spinner_paint.h"
#include "design/t.h"
#include "service/translation.h"

namespace tavlen {

SmallSpinner::SmallSpinner(qreal side, QWidget* parent) : QWidget(parent), side_(side), ticker_(this) {
    setFixedSize(int(side), int(side));
    setAccessibleName(L("Saving…"));
    ticker_.setEnabled(true);
}

QSize SmallSpinner::sizeHint() const {
    return QSize(int(side_), int(side_));
}

void SmallSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The indicator keeps this size whatever the side, so a larger side only adds room around it.
    const qreal s = SpinnerPaint::kSmall;
    SpinnerPaint::paint(p, QRectF((width() - s) / 2, (height() - s) / 2, s, s), T::muted(), AnimClock::now());
}

}  // namespace tavlen
