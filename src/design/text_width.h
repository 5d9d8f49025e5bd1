#pragma once
#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <optional>

namespace tavlen {

// A text's width in a font, shaped again only when the text or the font
// changes. A toolbar asks each of its chips for its size many times while it
// lays itself out, and shaping the text is nearly all that an answer costs.
// The font carries the screen's density in its point size, so a change of
// density measures again too.
class TextWidth {
public:
    qreal of(const QFont& font, const QString& text) const {
        if (!font_ || text != text_ || font != *font_) {
            font_ = font;
            text_ = text;
            width_ = QFontMetricsF(font).horizontalAdvance(text);
        }
        return width_;
    }

private:
    mutable std::optional<QFont> font_;
    mutable QString text_;
    mutable qreal width_ = 0;
};

}  // namespace tavlen
