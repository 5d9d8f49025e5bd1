#pragma once

// Material and motion effects: the glass-like `Liquid` backing of chips,
// small buttons and panels, and the `Shimmer` waiting line. The reveal
// effect is in reveal.h.

#include <QRectF>
#include <QWidget>

class QPainter;

namespace tavlen {

class FrameTicker;

namespace Liquid {

struct Style {
    qreal radius = 12;
    bool capsule = false;  // fully rounded ends, whatever the radius
    bool quiet = false;    // no fill until hovered, no border, edge light or shadow
    bool hover = false;
};

// The corner radius drawn: 999 for a capsule (clamped to half the smaller
// side by the drawing), the style's radius otherwise.
qreal cornerRadius(const Style& style);
QColor fill(const Style& style, bool dark);
QColor border(const Style& style, bool dark);
bool hasEdgeLight(const Style& style, bool dark);

// Paints the backing into `rect`: shadow, fill, border, edge light, in the
// appearance given (normally Theme::dark()). Call it first in a paintEvent,
// then draw the content over it.
void paint(QPainter& p, const QRectF& rect, const Style& style, bool dark);
void paint(QPainter& p, const QRectF& rect, const Style& style);
// How far the shadow reaches beyond the rect (so a widget can leave room).
qreal shadowMargin(bool dark);

}  // namespace Liquid

// A line of secondary text across which a bright band sweeps every 2.2 s,
// shown while waiting. Animates only while on screen.
class Shimmer : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPeriod = 2.2;
    // The band moves a pixel or so a frame at this rate over a line of
    // secondary text; more frames would repaint much the same pixels.
    static constexpr double kFrame = 1.0 / 30;

    Shimmer(const QString& text, qreal size, QWidget* parent = nullptr);
    void setText(const QString& text);
    QSize sizeHint() const override;
    bool isAnimating() const;

    // Phase of the sweep at time t (seconds since the face's time origin).
    static double phase(double t);
    // Left edge of the band for a text of width w at phase p.
    static qreal bandLeft(qreal w, double p) { return 1.6 * w * p - 0.6 * w; }
    static void paint(QPainter& p, const QPointF& topLeft, const QString& text, qreal size, double phase);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    qreal size_;
    FrameTicker* ticker_;
};

}  // namespace tavlen
