#include "design/text_block.h"

#include <QHash>
#include <QPainter>
#include <QStaticText>
#include <QTextLayout>
#include <cmath>

#include "design/a11y.h"
#include "design/drawn_text.h"

namespace tavlen {

namespace {

// Lays the text out line by line at `width`; returns the total height and,
// when `p` is given, draws every line. `widest` takes the longest line.
qreal layoutText(QPainter* p, const QRectF& r, const QString& text, const QFont& font, qreal width, qreal extra,
                 Qt::Alignment align, qreal* widest = nullptr, QStringList* broken = nullptr) {
    const qreal lineH = QFontMetricsF(font).height();
    qreal y = 0;
    bool firstLine = true;
    for (const QString& para : text.split(QLatin1Char('\n'))) {
        if (!firstLine) y += extra;
        firstLine = false;
        QTextLayout layout(para, font);
        layout.setCacheEnabled(true);
        // An empty paragraph still takes a line.
        const qreal height =
            std::max(lineH, DrawnText::breakLines(layout, {.width = width, .spacing = extra, .lineHeight = lineH}));
        if (broken) *broken << DrawnText::linesOf(layout);
        for (int i = 0; i < layout.lineCount(); ++i) {
            QTextLine line = layout.lineAt(i);
            if (widest) *widest = std::max(*widest, line.naturalTextWidth());
            if (!p) continue;
            qreal dx = 0;
            if (align & Qt::AlignHCenter)
                dx = (width - line.naturalTextWidth()) / 2;
            else if (align & Qt::AlignRight)
                dx = width - line.naturalTextWidth();
            line.draw(p, r.topLeft() + QPointF(dx, y));
        }
        y += height;
    }
    return y;
}

}  // namespace

TextBlock::TextBlock(const QString& text, const QFont& font, Color color, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), color_(color) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // Read as its text, unless the caller gives it another role or a name.
    A11y::mark(this, QAccessible::StaticText);
}

void TextBlock::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
    // A reader keeps the names it read: a value that arrives later is told.
    if (accessibleName().isEmpty() && QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}
void TextBlock::setTextFont(const QFont& font) {
    font_ = font;
    updateGeometry();
    update();
}
void TextBlock::setColor(Color color, qreal opacity) {
    color_ = color;
    opacity_ = opacity;
    update();
}
void TextBlock::setLineSpacing(qreal extra) {
    spacing_ = extra;
    updateGeometry();
    update();
}
void TextBlock::setAlignment(Qt::Alignment a) {
    align_ = a;
    update();
}
void TextBlock::setSingleLine(bool on, TextFit fit) {
    single_ = on;
    fit_ = fit;
    QSizePolicy sp = sizePolicy();
    sp.setHeightForWidth(!on);
    setSizePolicy(sp);
    updateGeometry();
    update();
}

void TextBlock::setMaxLines(int lines, TextFit fit) {
    maxLines_ = lines;
    fit_ = fit;
    updateGeometry();
    update();
}

qreal TextBlock::naturalWidth(const QString& text, const QFont& font) {
    const QFontMetricsF fm(font);
    qreal w = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) w = qMax(w, fm.horizontalAdvance(line));
    return w;
}

qreal TextBlock::measure(const QString& text, const QFont& font, qreal width, qreal lineSpacing) {
    return layoutText(nullptr, {}, text, font, width, lineSpacing, Qt::AlignLeft);
}

namespace {

// One line as painted: the text cut to its width, shaped once. Painted
// lists draw the same few lines on every frame; shaping them again each
// time costs more than all the rest of a row.
struct ShapedLine {
    QStaticText text;
    qreal width = 0;
    qreal ascent = 0, descent = 0;
};

// Enough for every line of a few screens of painted rows in both themes;
// past it the cache starts again rather than growing without end.
constexpr qsizetype kShapedLinesLimit = 4096;

ShapedLine shapeLine(const QString& shown, const QFontMetricsF& fm, const QFont& font) {
    ShapedLine shaped;
    shaped.text.setText(shown);
    shaped.text.setTextFormat(Qt::PlainText);
    shaped.text.setPerformanceHint(QStaticText::AggressiveCaching);
    shaped.text.prepare(QTransform(), font);
    shaped.width = fm.horizontalAdvance(shown);
    shaped.ascent = fm.ascent();
    shaped.descent = fm.descent();
    return shaped;
}

struct LineKey {
    QFont font;
    QString text;
    int width = -1;  // in quarter pixels; -1 for the whole line
    bool operator==(const LineKey&) const = default;
    friend size_t qHash(const LineKey& k, size_t seed = 0) { return qHashMulti(seed, k.font, k.text, k.width); }
};

const ShapedLine& keepLine(QHash<LineKey, ShapedLine>& lines, const LineKey& key, ShapedLine shaped) {
    if (lines.size() >= kShapedLinesLimit) lines.clear();
    return *lines.insert(key, std::move(shaped));
}

// The line whole when it fits `width`, whatever the width (a list that
// resizes shapes nothing again), else cut to the width.
const ShapedLine& shapedLine(const QString& text, const QFont& font, qreal width) {
    static QHash<LineKey, ShapedLine> lines;
    LineKey key{font, text};
    const ShapedLine* full = nullptr;
    if (const auto it = lines.constFind(key); it != lines.cend()) {
        full = &*it;
    } else {
        QString line = text;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        full = &keepLine(lines, key, shapeLine(line, QFontMetricsF(font), font));
    }
    if (full->width <= width) return *full;
    key.width = qRound(width * 4);
    if (const auto it = lines.constFind(key); it != lines.cend()) return *it;
    const QFontMetricsF fm(font);
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return keepLine(lines, key, shapeLine(DrawnText::elided(line, fm, width), fm, font));
}

}  // namespace

qreal TextBlock::lineWidth(const QString& text, const QFont& font, qreal width) {
    return std::min(width, shapedLine(text, font, width).width);
}

void TextBlock::paint(QPainter& p, const QRectF& r, const QString& text, const QFont& font, const QColor& color,
                      qreal lineSpacing, Qt::Alignment align, bool singleLine, TextFit fit) {
    p.save();
    p.setFont(font);
    p.setPen(color);
    if (singleLine) {
        const ShapedLine& line = shapedLine(text, font, r.width());
        qreal x = r.left();
        if (align & Qt::AlignHCenter)
            x += (r.width() - line.width) / 2;
        else if (align & Qt::AlignRight)
            x = r.right() - line.width;
        // Centred on the box as a line of the font is, ascent over descent.
        const qreal y = r.top() + (r.height() - line.ascent - line.descent) / 2;
        p.drawStaticText(QPointF(x, y), line.text);
        if (PaintLog::on()) {
            QString whole = text;
            whole.replace(QLatin1Char('\n'), QLatin1Char(' '));
            const bool cut = QFontMetricsF(font).horizontalAdvance(whole) > r.width();
            DrawnText::noteLine(p, r, (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, whole, fit, cut);
        }
    } else {
        qreal widest = 0;
        QStringList lines;
        const qreal need =
            layoutText(&p, r, text, font, r.width(), lineSpacing, align, &widest, PaintLog::on() ? &lines : nullptr);
        DrawnText::noteBlock(p, r, align, text, widest, need, lines);
    }
    p.restore();
}

QString TextBlock::readerText() const {
    if (maxLines_ <= 0 || single_) return text_;
    return DrawnText::clampedText(text_, font_, width() > 0 ? width() : kLongestWord, maxLines_);
}

QSize TextBlock::sizeHint() const {
    if (maxLines_ > 0 && !single_) {
        const int w = int(std::ceil(naturalWidth(DrawnText::clampedPart(text_, maxLines_), font_)));
        return QSize(w, heightForWidth(qMax(1, w)));
    }
    const qreal w = std::ceil(naturalWidth(text_, font_));
    if (single_) return QSize(int(w), int(std::ceil(QFontMetricsF(font_).height())));
    return QSize(int(w), int(std::ceil(measure(text_, font_, qMax<qreal>(1, w), spacing_))));
}

QSize TextBlock::minimumSizeHint() const {
    // One line that must be read whole asks for its whole width; wrapped
    // text for its longest word, which is never broken.
    const QString& looked = maxLines_ > 0 && !single_ ? DrawnText::clampedPart(text_, maxLines_) : text_;
    const int w = single_ ? (fit_ == TextFit::whole ? int(std::ceil(naturalWidth(text_, font_))) : 0)
                          : int(std::ceil(std::min(kLongestWord, DrawnText::longestWord(looked, font_))));
    return QSize(std::max(w, single_ ? 0 : 1), int(std::ceil(QFontMetricsF(font_).height())));
}

int TextBlock::heightForWidth(int w) const {
    if (maxLines_ > 0) {
        const int n = DrawnText::clampedLines(text_, font_, qMax(1, w), maxLines_);
        return int(std::ceil(n * QFontMetricsF(font_).height() + std::max(0, n - 1) * spacing_));
    }
    return int(std::ceil(measure(text_, font_, qMax(1, w), spacing_)));
}

void TextBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (maxLines_ > 0 && !single_) {
        p.setFont(font_);
        p.setPen(color_(opacity_));
        DrawnText::clamped(p, QRectF(rect()), align_, text_, maxLines_, QFontMetricsF(font_).height() + spacing_, fit_);
        return;
    }
    paint(p, QRectF(rect()), text_, font_, color_(opacity_), spacing_, align_, single_, fit_);
}

}  // namespace tavlen
