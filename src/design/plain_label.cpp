/*
 * Shows plain text in a theme colour, in one of two ways. With no line limit, QLabel measures and
 * paints it; once setMaxLines sets one, the size hints, the painting and the reader's text come
 * from DrawnText's clamped layout instead. Those paths must agree on font, text width and line
 * height, or the label is given a height that does not match the lines it paints.
 */
#include "design/plain_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "design/drawn_text.h"
#include "design/text_block.h"
#include "design/theme.h"

namespace tavlen {

PlainLabel::PlainLabel(const QString& text, const QFont& font, const Color& color, bool wrap, QWidget* parent)
    : QLabel(parent), color_(color) {
    // Set before the text, since QLabel's default format guesses and would take text that looks
    // like HTML as rich text.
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
    // Sets the role in every colour group, so a disabled label keeps the token's colour too.
    pal.setColor(QPalette::WindowText, color_());
    setPalette(pal);
}

void PlainLabel::setMaxLines(int lines) {
    maxLines_ = std::max(0, lines);
    QSizePolicy sp = sizePolicy();
    // A cut label wraps even where word wrap is off, so its height depends on its width; with the
    // limit lifted, only word wrap decides.
    sp.setHeightForWidth(maxLines_ > 0 || wordWrap());
    setSizePolicy(sp);
    // Read by what it shows rather than by its whole text.
    if (maxLines_ > 0 && A11y::markedRole(this) == QAccessible::NoRole) A11y::mark(this, QAccessible::StaticText);
    updateGeometry();
    update();
}

void PlainLabel::setOutsideWords() {
    setMaxLines(DrawnText::kWordsLines);
}

qreal PlainLabel::lineHeight() const {
    return QFontMetricsF(font()).height();
}

int PlainLabel::textWidth(int w) const {
    const QMargins m = contentsMargins();
    // With w 200, contents margins of 10 left and right and a margin of 4, the text gets 200 - 20
    // - 8 = 172. It must match the width paintEvent lays out in; the floor of 1 covers a label
    // narrower than its margins.
    return std::max(1, w - m.left() - m.right() - 2 * margin());
}

QString PlainLabel::readerText() const {
    if (maxLines_ <= 0) return text();
    const int w = width() > 0 ? textWidth(width()) : int(TextBlock::kLongestWord);
    return DrawnText::clampedText(text(), font(), w, maxLines_);
}

int PlainLabel::heightForWidth(int w) const {
    if (maxLines_ <= 0) return QLabel::heightForWidth(w);
    const QMargins m = contentsMargins();
    // At least one line, so an empty text still keeps a line's height.
    const int n = std::max(1, DrawnText::clampedLines(text(), font(), textWidth(w), maxLines_));
    return int(std::ceil(n * lineHeight())) + m.top() + m.bottom() + 2 * margin();
}

QSize PlainLabel::sizeHint() const {
    if (maxLines_ <= 0) return QLabel::sizeHint();
    const QMargins m = contentsMargins();
    // As a wrapping label asks: its widest line, up to some eighty
    // characters.
    const qreal natural = TextBlock::naturalWidth(DrawnText::clampedPart(text(), maxLines_), font());
    // With an average character 7 wide the cap is 560: a text 900 wide asks for 560 and wraps, one
    // 300 wide asks for 300.
    const int w = int(std::ceil(std::min<qreal>(natural, 80 * QFontMetricsF(font()).averageCharWidth()))) +
                  m.left() + m.right() + 2 * margin();
    return QSize(w, heightForWidth(w));
}

QSize PlainLabel::minimumSizeHint() const {
    if (maxLines_ <= 0) return QLabel::minimumSizeHint();
    const QMargins m = contentsMargins();
    // The cap keeps one long unbroken string from forcing the layout wide.
    const qreal word =
        std::min(TextBlock::kLongestWord, DrawnText::longestWord(DrawnText::clampedPart(text(), maxLines_), font()));
    return QSize(int(std::ceil(word)) + m.left() + m.right() + 2 * margin(),
                 int(std::ceil(lineHeight())) + m.top() + m.bottom() + 2 * margin());
}

void PlainLabel::paintEvent(QPaintEvent* e) {
    if (maxLines_ <= 0) return QLabel::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QRectF r = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    const qreal lh = lineHeight();
    const int n = std::max(1, DrawnText::clampedLines(text(), font(), r.width(), maxLines_));
    // Placed up and down as the label's alignment asks.
    qreal top = r.top();
    // Two lines of 18 in a box 60 high leave 24 spare: centred text starts 12 down, bottom text
    // 24. Where the lines are taller than the box, spare is 0 and they start at its top.
    const qreal spare = std::max<qreal>(0, r.height() - n * lh);
    if (alignment() & Qt::AlignVCenter)
        top += spare / 2;
    else if (alignment() & Qt::AlignBottom)
        top += spare;
    DrawnText::clamped(p, QRectF(r.left(), top, r.width(), n * lh), alignment(), text(), maxLines_, lh,
                       TextFit::elide);
}

}  // namespace tavlen
