#pragma once

// A widget's own drawing kept as one picture, for a widget that rests over
// a moving drawing (the dot field): a frame of the drawing repaints the
// widget for a few small parts many times a second, and copying those parts
// of the picture costs far less than drawing the whole look through their
// clip again. The picture holds the widget's drawing alone, on transparency,
// so what lies under it still shows through: laid over it, it gives the
// pixels the drawing gives directly.
//
// Text stays out of the picture: Qt blends a glyph's edge onto an opaque
// surface through the display's gamma, which no picture laid over that
// surface can give. The widget draws its text directly on each part that
// meets the text's box, through a clip of that one part.

#include <QImage>
#include <QRectF>
#include <QVarLengthArray>

#include <functional>

class QPaintEvent;
class QPainter;
class QWidget;

namespace tavlen {

class KeptLook {
public:
    // Every value the look depends on besides the widget's size and pixel
    // ratio (the theme, the breakpoint, the exact lift and press values...):
    // a changed one draws the picture again, so a moving value draws it on
    // every frame of its motion and never shows a stale look.
    using Key = QVarLengthArray<qreal, 8>;
    using Draw = std::function<void(QPainter&)>;
    // Draws the text in `part` of the widget, through a clip of it.
    using Text = std::function<void(QPainter&, const QRectF& part)>;

    // Paints the parts of `w` that `e` asks for: from the picture kept for
    // `key` (drawn with `kept` first when missing or made for another key;
    // none when `kept` is empty), then `text` directly on each part that
    // meets `textBox`. Both draw in the widget's coordinates on a fresh
    // painter state. With the paint log on, both paint the widget directly
    // and `text` is asked for the whole widget, so every text is noted where
    // it lies.
    void paint(QWidget* w, QPaintEvent* e, const Key& key, const Draw& kept, const QRectF& textBox = {},
               const Text& text = {});

    // How many times a look was drawn, into a picture or directly; for tests
    // and benchmarks.
    static qint64 drawCount();

private:
    QImage image_;
    Key key_;
};

}  // namespace tavlen
