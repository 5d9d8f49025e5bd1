#include "design/solid_shape.h"

#include <QImage>
#include <QPainter>
#include <QVector>
#include <cmath>

namespace tavlen {

namespace {

// The pixels of `shape` whose coverage is at least `least` (1 to 255),
// drawn by the same smoothing as the widgets that paint it.
QRegion pixelsAtLeast(const QPainterPath& shape, int least) {
    const QRectF bounds = shape.boundingRect();
    if (bounds.isEmpty()) return {};
    const QRect area(QPoint(int(std::floor(bounds.left())), int(std::floor(bounds.top()))),
                     QPoint(int(std::ceil(bounds.right())), int(std::ceil(bounds.bottom()))));
    QImage mask(area.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-area.topLeft());
        p.fillPath(shape, Qt::black);
    }
    // Rows with the same runs make one band: a rounded box is a few bands at
    // each corner and one for the rest.
    QVector<QRect> rects;
    QVector<QPair<int, int>> runs, last;
    int bandTop = 0;
    auto flush = [&](int bottom) {
        for (const auto& [from, to] : last)
            rects << QRect(area.left() + from, area.top() + bandTop, to - from, bottom - bandTop);
    };
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* row = mask.constScanLine(y);
        runs.clear();
        for (int x = 0; x < mask.width();) {
            if (row[x] < least) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < mask.width() && row[x] >= least) ++x;
            runs << qMakePair(from, x);
        }
        if (runs != last) {
            flush(y);
            last = runs;
            bandTop = y;
        }
    }
    flush(mask.height());
    QRegion out;
    out.setRects(rects.constData(), int(rects.size()));
    return out;
}

}  // namespace

QRegion coveredPixels(const QPainterPath& shape) {
    return pixelsAtLeast(shape, 255);
}

QRegion touchedPixels(const QPainterPath& shape) {
    return pixelsAtLeast(shape, 1);
}

}  // namespace tavlen
