/*
 * Turns an icon name and weight into filled outlines, either straight onto a painter or through
 * GlyphCache. The widget's setters store state and request a repaint; paintEvent then picks the
 * colour and calls the static paint. Cached and direct drawing both end in fillLayers, so they
 * share one set of fill rules.
 */
#include "design/icon.h"

#include <cmath>

#include "design/glyph_cache.h"
#include "design/svg_path.h"

namespace tavlen {

namespace {

constexpr double kBox = 256;

void fillLayers(QPainter& p, const QRectF& frame, Ph name, PhWeight weight, const QColor& color) {
    const QTransform map = SVGShape::transform(kBox, frame);
    p.setPen(Qt::NoPen);
    for (const PhLayer& layer : PhIcons::layers(name, weight)) {
        QColor c = color;
        // The two alphas multiply: a colour at 0.5 with a layer at 0.2 fills at 0.1.
        c.setAlphaF(float(color.alphaF() * layer.opacity));
        QPainterPath path = map.map(SVGPath::path(layer.d));
        // QPainterPath defaults to odd-even filling, which would punch holes where subpaths of the
        // same direction overlap.
        path.setFillRule(Qt::WindingFill);
        p.fillPath(path, c);
    }
}

}  // namespace

Icon::Icon(Ph name, qreal size, PhWeight weight, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), weight_(weight) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void Icon::setName(Ph name) {
    name_ = name;
    update();
}

void Icon::setIconSize(qreal size) {
    size_ = size;
    setFixedSize(sizeHint());
    update();
}

void Icon::setWeight(PhWeight weight) {
    weight_ = weight;
    update();
}

void Icon::setColor(const Color& color) {
    token_ = color;
    // paintEvent looks at color_ before token_, so a colour left here would hide the new token.
    color_.reset();
    update();
}

void Icon::setColor(const QColor& color) {
    color_ = color;
    token_.reset();
    update();
}

void Icon::clearColor() {
    color_.reset();
    token_.reset();
    update();
}

QSize Icon::sizeHint() const {
    // Rounded up so a fractional size still fits: 16.5 gives a 17-pixel widget, with the icon
    // inset by 0.25.
    const int side = int(std::ceil(size_));
    return {side, side};
}

void Icon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor c = color_ ? *color_ : token_ ? (*token_)() : T::fg();
    // Centred in the widget, which may be a little larger than the icon.
    const QRectF frame((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    paint(p, frame, name_, weight_, c);
}

void Icon::paintUncached(QPainter& painter, const QRectF& frame, Ph name, PhWeight weight, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    fillLayers(painter, frame, name, weight, color);
    painter.restore();
}

void Icon::paint(QPainter& painter, const QRectF& frame, Ph name, PhWeight weight, const QColor& color) {
    // Icons are marks of kind 0.
    const quint64 mark = (quint64(int(name)) << 8) | quint64(int(weight));
    GlyphCache::paint(painter, frame, mark, color, [&](QPainter& p, const QRectF& f) {
        fillLayers(p, f, name, weight, color);
    });
}

int Icon::cachedCount() {
    return GlyphCache::count();
}

}  // namespace tavlen
