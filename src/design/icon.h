#pragma once

// Draws one icon of the set (ph.h) in one weight at a square size, in the
// foreground colour. Painted controls call Icon::paint inside their own
// paintEvent; the widget is for layouts that want an icon as a child.

#include <QColor>
#include <QPainter>
#include <QWidget>

#include <optional>

#include "design/ph.h"
#include "design/t.h"

namespace tavlen {

class Icon : public QWidget {
    Q_OBJECT
public:
    Icon(Ph name, qreal size, PhWeight weight, QWidget* parent = nullptr);

    Ph name() const { return name_; }
    qreal iconSize() const { return size_; }
    PhWeight weight() const { return weight_; }
    void setName(Ph name);
    void setIconSize(qreal size);
    void setWeight(PhWeight weight);
    // The foreground colour. Without one the icon takes T.fg, resolved at
    // paint time so that a theme change recolours it.
    void setColor(const Color& color);
    void setColor(const QColor& color);
    void clearColor();

    QSize sizeHint() const override;

    // Fills the icon's layers into the square `frame` (each layer scaled by
    // side / 256, non-zero rule, antialiased, at the layer's opacity times the
    // colour's own alpha). Rendered glyphs are kept in a small cache keyed by
    // icon, weight, pixel size and colour, so drawing one again is a blit.
    static void paint(QPainter& painter, const QRectF& frame, Ph name, PhWeight weight, const QColor& color);
    // The same without the cache: the outlines are filled directly.
    static void paintUncached(QPainter& painter, const QRectF& frame, Ph name, PhWeight weight, const QColor& color);
    // Rendered glyphs held now; for tests and benchmarks.
    static int cachedCount();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Ph name_;
    qreal size_;
    PhWeight weight_;
    std::optional<Color> token_;
    std::optional<QColor> color_;
};

}  // namespace tavlen
