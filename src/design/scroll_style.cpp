/*
 * Replaces the scroll bars of the application's Fusion style with a bare rounded thumb, and passes
 * other controls on to the base style. The geometry comes from subControlRect alone:
 * drawComplexControl asks it for the thumb, so what is painted follows the area that takes the
 * mouse. The bar has no arrows, so the thumb and the page areas on either side fill its whole
 * length.
 */
#include "design/scroll_style.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include "design/t.h"

namespace tavlen {

namespace {
constexpr qreal kThumbInset = 2;
}  // namespace

ScrollStyle::ScrollStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

// Does nothing without a QApplication, as in a program with no widgets, or when this style is
// already set, so it can be called again. The application takes ownership of the new style.
void ScrollStyle::install() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (qobject_cast<ScrollStyle*>(QApplication::style())) return;
    QApplication::setStyle(new ScrollStyle);
}

int ScrollStyle::pixelMetric(PixelMetric m, const QStyleOption* o, const QWidget* w) const {
    switch (m) {
        case PM_ScrollBarExtent:
            return kExtent;
        case PM_ScrollBarSliderMin:
            return kMinThumb;
        default:
            return QProxyStyle::pixelMetric(m, o, w);
    }
}

int ScrollStyle::styleHint(StyleHint h, const QStyleOption* o, const QWidget* w, QStyleHintReturn* r) const {
    // A press beside the thumb moves the thumb there, as on every desktop
    // whose bars have no arrows to step with.
    if (h == SH_ScrollBar_LeftClickAbsolutePosition) return true;
    if (h == SH_ScrollBar_ContextMenu) return false;
    return QProxyStyle::styleHint(h, o, w, r);
}

QRect ScrollStyle::subControlRect(ComplexControl cc, const QStyleOptionComplex* o, SubControl sc,
                                  const QWidget* w) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(o);
    if (cc != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(cc, o, sc, w);
    const QRect r = bar->rect;
    const bool across = bar->orientation == Qt::Horizontal;
    const int length = across ? r.width() : r.height();
    const int range = bar->maximum - bar->minimum;
    // With nothing to scroll the thumb fills the bar.
    int thumb = length;
    if (range > 0) {
        const qint64 whole = qint64(range) + bar->pageStep;
        // The thumb's share of the bar is the page's share of the whole: length 200, range 300 and
        // page step 100 give 200 * 100 / 400 = 50, before the lower bound applies. The product is
        // taken in 64 bits, since a long content would overflow an int.
        thumb = whole > 0 ? int(qint64(length) * bar->pageStep / whole) : length;
        // The lower bound is cut to the bar's length, because std::clamp needs its low bound no
        // greater than its high one on a very short bar.
        thumb = std::clamp(thumb, std::min(kMinThumb, length), length);
    }
    // The thumb travels over what it leaves free: in that example, position 150 of 300 puts it at
    // 75 of 150, with page areas of 75 before and after it.
    const int start = QStyle::sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - thumb,
                                                      bar->upsideDown);
    auto span = [&](int from, int size) {
        return across ? QRect(r.x() + from, r.y(), size, r.height()) : QRect(r.x(), r.y() + from, r.width(), size);
    };
    switch (sc) {
        case SC_ScrollBarSlider:
            return span(start, thumb);
        case SC_ScrollBarSubPage:
            return span(0, start);
        case SC_ScrollBarAddPage:
            return span(start + thumb, length - start - thumb);
        case SC_ScrollBarGroove:
            return r;
        default:  // no arrows, no first/last buttons
            return {};
    }
}

void ScrollStyle::drawComplexControl(ComplexControl cc, const QStyleOptionComplex* o, QPainter* p,
                                     const QWidget* w) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(o);
    if (cc != CC_ScrollBar || !bar) return QProxyStyle::drawComplexControl(cc, o, p, w);
    // Content that fits leaves the bar blank, even where its policy keeps it shown.
    if (bar->maximum <= bar->minimum) return;
    // A press on the page area also sinks the bar, so the slider must be the active part as well.
    const bool held = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
    const bool over = bar->state & State_MouseOver;
    // Only the drawing is inset: a thumb 10 across is painted 6 wide with a radius of 3, while its
    // full 10 still take the mouse.
    const QRectF thumb = QRectF(subControlRect(cc, o, SC_ScrollBarSlider, w))
                             .adjusted(kThumbInset, kThumbInset, -kThumbInset, -kThumbInset);
    if (thumb.isEmpty()) return;
    const qreal radius = std::min(thumb.width(), thumb.height()) / 2;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(T::fg(held ? 0.45 : over ? 0.32 : 0.2));
    p->drawRoundedRect(thumb, radius, radius);
    p->restore();
}

}  // namespace tavlen
