/*
 * Draws words as letters built of round dots, and fills a widget with an even grid of dots.
 * Measuring and painting both read the glyphs from `rows()`, so a character without a glyph takes
 * no room in either. Text and height decide the lettering's size, so a new text fixes the widget's
 * size again while a new colour only repaints. The static paint functions do the drawing, and the
 * paint events hand them the widget's own values.
 */
#include "design/dot_matrix.h"

#include <QHash>
#include <QPainter>

#include <cmath>

namespace tavlen {

namespace {

constexpr qreal kGridDot = 1.8;
constexpr qreal kDotFraction = 0.8;  // of the cell

// Seven rows of five columns, "X" for a dot.
const QHash<QChar, const char*>& glyphTable() {
    // Spaces separate a glyph's rows. Its rows must be equally long, as the first one alone gives
    // the width.
    static const QHash<QChar, const char*> table = {
        {u'T', "XXXXX ..X.. ..X.. ..X.. ..X.. ..X.. ..X.."}, {u'A', ".XXX. X...X X...X XXXXX X...X X...X X...X"},
        {u'V', "X...X X...X X...X X...X X...X .X.X. ..X.."}, {u'L', "X.... X.... X.... X.... X.... X.... XXXXX"},
        {u'E', "XXXXX X.... X.... XXXX. X.... X.... XXXXX"}, {u'N', "X...X XX..X X.X.X X.X.X X.X.X X..XX X...X"},
    };
    return table;
}

// Two letters of five columns take 5 + 5 + 1 = 11; no glyphs give 0, not -1.
int columns(const QList<DotText::Glyph>& glyphs) {
    int cols = 0;
    for (const auto& g : glyphs) cols += g.isEmpty() ? 0 : int(g.first().size());
    return cols + std::max(0, int(glyphs.size()) - 1);
}

}  // namespace

DotText::DotText(const QString& text, qreal height, const Color& color, QWidget* parent)
    : QWidget(parent), text_(text), height_(height), color_(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text);  // as written, not upper-cased
    setFixedSize(sizeHint());
}

void DotText::setText(const QString& text) {
    text_ = text;
    setAccessibleName(text);
    setFixedSize(sizeHint());
    update();
}

void DotText::setColor(const Color& color) {
    color_ = color;
    update();
}

QSize DotText::sizeHint() const {
    // Rounded up so the last column is not cut: 11 columns at height 20 need 31.4, so the widget
    // is 32 wide and painting centres the rest.
    return {int(std::ceil(widthFor(text_, height_))), int(std::ceil(height_))};
}

QList<DotText::Glyph> DotText::rows(const QString& text) {
    QList<Glyph> out;
    const auto& table = glyphTable();
    for (const QChar c : text.toUpper()) {
        const auto it = table.constFind(c);
        if (it == table.constEnd()) continue;
        Glyph g;
        for (const QString& row : QString::fromLatin1(*it).split(u' ', Qt::SkipEmptyParts)) {
            QList<bool> cells;
            for (const QChar cell : row) cells << (cell == u'X');
            g << cells;
        }
        out << g;
    }
    return out;
}

qreal DotText::widthFor(const QString& text, qreal height) {
    return columns(rows(text)) * height / 7;
}

void DotText::paint(QPainter& p, const QPointF& topLeft, const QString& text, qreal height, const QColor& color) {
    const qreal pitch = height / 7;
    const qreal d = kDotFraction * pitch;
    // Centres the dot in its cell: at height 35 a cell is 5, the dot 4 and the inset 0.5.
    const qreal inset = (1 - kDotFraction) / 2 * pitch;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    qreal x0 = topLeft.x();
    for (const Glyph& g : rows(text)) {
        for (int r = 0; r < g.size(); ++r)
            for (int c = 0; c < g[r].size(); ++c)
                if (g[r][c]) p.drawEllipse(QRectF(x0 + c * pitch + inset, topLeft.y() + r * pitch + inset, d, d));
        // The extra column is the blank between letters, which `columns()` counts too.
        x0 += ((g.isEmpty() ? 0 : g.first().size()) + 1) * pitch;
    }
    p.restore();
}

void DotText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal w = widthFor(text_, height_);
    paint(p, QPointF((width() - w) / 2, (height() - height_) / 2), text_, height_, color_());
}

DotGrid::DotGrid(qreal step, QWidget* parent) : QWidget(parent), step_(step) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DotGrid::paint(QPainter& p, const QSizeF& size, qreal step, const QColor& color) {
    // With a step of zero or less the loops below would never reach their end.
    if (step <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Centres stay inside the size: 20 points at step 8 give 4 and 12, and 20 is left out.
    for (qreal y = step / 2; y < size.height(); y += step)
        for (qreal x = step / 2; x < size.width(); x += step)
            p.drawEllipse(QRectF(x - kGridDot / 2, y - kGridDot / 2, kGridDot, kGridDot));
    p.restore();
}

void DotGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, size(), step_, T::dot());
}

}  // namespace tavlen
