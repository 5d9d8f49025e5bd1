#pragma once
#include "design/paint_log.h"
#include <QPainter>
#include <QRectF>
#include <QWidget>

#include "design/breakpoints.h"
#include "design/effects.h"

namespace tavlen {

// Small drawing and sizing helpers shared by the composer's controls.
namespace ComposerPaint {

// The window width below which the controls take their larger touch sizes.
inline constexpr qreal kNarrow = 640;
// The window width from which the text and the page margins get smaller.
inline constexpr qreal kMedium = 768;

inline bool narrow(const QWidget* w) {
    return Breakpoints::of(w).width < kNarrow;
}
inline bool belowMedium(const QWidget* w) {
    return Breakpoints::of(w).width < kMedium;
}

// The glass backing with its hover look eased: `hover` runs 0…1 and the two
// looks are blended so the change is smooth rather than a jump.
void liquid(QPainter& p, const QRectF& rect, qreal radius, bool capsule, bool quiet, qreal hover);

// Text one line high, cut at its end with an ellipsis when wider than the
// rectangle; `fit` says whether the design allows that (see paint_log.h).
// Outside text is drawn as it is, never interpreted.
void line(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
          Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, TextFit fit = TextFit::whole);

}  // namespace ComposerPaint

}  // namespace tavlen
