#include "design/plain_label.h"

#include "design/theme.h"

namespace tavlen {

PlainLabel::PlainLabel(const QString& text, const QFont& font, const Color& color, bool wrap, QWidget* parent)
    : QLabel(parent), color_(color) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    setWordWrap(wrap);
    recolor();
    connect(&Theme::instance(), &Theme::changed, this, &PlainLabel::recolor);
}

void PlainLabel::setColor(const Color& color) {
    color_ = color;
    recolor();
}

void PlainLabel::recolor() {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color_());
    setPalette(pal);
}

}  // namespace tavlen
