#pragma once
#include <QImage>
#include <QRectF>

#include "model/picture.h"

class QPainter;

namespace tavlen {

// One square cell of the picture grid, painted: the picture filling the
// square (shrunk and rounded while selected), a caption with the picture's
// origin while the pointer rests on it, and the round selection mark while
// the page selects. The grid paints every visible cell through this.
struct Tile {
    static constexpr qreal kRadius = 12;
    static constexpr qreal kSelectedScale = 0.94, kSelectedRadius = 8;
    static constexpr qreal kPressScale = 0.98;
    static constexpr qreal kCaptionPadX = 10, kCaptionPadY = 8, kCaptionGap = 6;
    static constexpr qreal kCaptionIcon = 14, kCaptionFont = 12, kCaptionShade = 0.6;
    static constexpr qreal kMark = 22, kMarkInset = 8, kMarkBorder = 1.5, kCheck = 12;
    static constexpr double kHoverSeconds = 0.2, kSelectSeconds = 0.3;

    // How one cell looks at this moment; the fractions are eased values.
    struct Look {
        bool picking = false;
        qreal selected = 0;  // 0…1: shrink and rounding of the image, fill of the mark
        qreal caption = 0;   // 0…1: opacity of the caption bar
        qreal press = 1;     // the press scale
    };

    // The caption's text: the studio's name for a studio picture, else the
    // chat's title, else the prompt.
    static QString captionText(const Picture& picture);
    // Paints the cell into `cell`; `image` may be null (a plain square).
    static void paint(QPainter& p, const QRectF& cell, const Picture& picture, const QImage& image, const Look& look);
    // The source rectangle of `image` that fills a square, centred.
    static QRectF coverSource(const QSizeF& image);
};

}  // namespace tavlen
