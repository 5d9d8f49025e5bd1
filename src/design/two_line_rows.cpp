/*
 * Measures and paints one table row as a block: lead and figure share the first line, and the
 * details flow below it. height() and paint() take their numbers from the same helpers, fonts and
 * gap constants, so a change to one layout step has to reach both or the painted text no longer
 * fits the measured block. blockRect() stacks blocks by summing height(). Nothing is cached: each
 * call measures the text again.
 */
#include "design/two_line_rows.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <vector>

#include "design/drawn_text.h"
#include "design/flow_layout.h"
#include "design/fonts.h"
#include "design/hairline.h"
#include "design/t.h"

namespace tavlen {

namespace {

QFont leadFont() {
    return Font::mono(TwoLineRows::kLeadFont);
}
QFont figureFont() {
    return Font::inter(TwoLineRows::kFigureFont, QFont::Medium);
}
QFont detailFont() {
    return Font::inter(TwoLineRows::kDetailFont);
}

// Keeps one size per detail in the order of row.details, because the item indices that come back
// from the flow layout are used for both lists.
std::vector<QSizeF> detailSizes(const TwoLineRows::Row& row) {
    const QFontMetricsF fm(detailFont());
    std::vector<QSizeF> sizes;
    for (const QString& d : row.details) sizes.emplace_back(std::ceil(fm.horizontalAdvance(d)), fm.height());
    return sizes;
}

// The second line's pieces, wrapped at `width`, and the height they take.
qreal detailsHeight(const std::vector<QSizeF>& sizes, qreal width) {
    // Without details the block ends at the first line, with no gap left under it.
    if (sizes.empty()) return 0;
    qreal h = 0;
    for (const FlowLayout::Row& line : FlowLayout::arrange(width, sizes, TwoLineRows::kItemGap))
        h += line.height + TwoLineRows::kLineGap;
    return h;
}

qreal firstLine() {
    return std::max(QFontMetricsF(leadFont()).height(), QFontMetricsF(figureFont()).height());
}

}  // namespace

QRectF TwoLineRows::blockRect(int i, qreal width, const std::function<Row(int)>& block) {
    qreal y = 0;
    // The extra 1 is the hairline under each block: heights of 50 and 60 put block 2 at y = 112.
    for (int k = 0; k < i; ++k) y += height(block(k), width) + 1;
    return QRectF(0, y, width, height(block(i), width));
}

qreal TwoLineRows::height(const Row& row, qreal width) {
    return std::ceil(2 * kPadY + firstLine() + detailsHeight(detailSizes(row), width));
}

void TwoLineRows::paint(QPainter& p, const QRectF& block, const Row& row) {
    const qreal top = block.top() + kPadY;
    const qreal lineH = firstLine();
    p.setFont(figureFont());
    p.setPen(T::fg());
    // The figure is measured first because the lead gets only the width left over.
    const qreal figureW = std::ceil(QFontMetricsF(figureFont()).horizontalAdvance(row.figure));
    DrawnText::line(p, QRectF(block.right() - figureW, top, figureW, lineH), Qt::AlignRight, row.figure);
    qreal x = block.left();
    if (row.swatch) {
        p.setPen(Qt::NoPen);
        p.setBrush(*row.swatch);
        p.drawRoundedRect(QRectF(x, top + (lineH - kSwatch) / 2, kSwatch, kSwatch), 3, 3);
        x += kSwatch + kSwatchGap;
    }
    p.setFont(leadFont());
    p.setPen(T::fg());
    // A model id may be cut; the figure beside it is whole.
    DrawnText::line(p, QRectF(x, top, std::max<qreal>(0, block.right() - figureW - kMinSpacer - x), lineH),
                    Qt::AlignLeft, row.lead, TextFit::elide);

    const std::vector<QSizeF> sizes = detailSizes(row);
    const qreal below = top + lineH + kLineGap;
    // The gap between pieces of a line is wider than between lines.
    const std::vector<FlowLayout::Row> lines = FlowLayout::arrange(block.width(), sizes, kItemGap);
    p.setFont(detailFont());
    p.setPen(T::muted());
    qreal y = below;
    for (const FlowLayout::Row& line : lines) {
        qreal lx = block.left();
        for (int i : line.items) {
            DrawnText::line(p, QRectF(lx, y, sizes[i].width() + 1, sizes[i].height()), Qt::AlignLeft, row.details[i]);
            lx += sizes[i].width() + kItemGap;
        }
        y += line.height + kLineGap;
    }
    // The hairline lies just below height(), in the pixel that blockRect() adds between blocks.
    p.fillRect(QRectF(block.left(), block.top() + height(row, block.width()), block.width(), 1),
               T::line(Hairline::kOpacity));
}

}  // namespace tavlen
