#pragma once
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPainter;

namespace tavlen {

// The two-line form of a table of models or requests, for a card too narrow
// for its columns (the request history, the overview's tables): the model
// and its figure on the first line, the other cells after it, wrapping to
// more lines rather than leaving one out.
namespace TwoLineRows {

inline constexpr qreal kPadY = 12, kLineGap = 4, kItemGap = 10, kMinSpacer = 8, kSwatch = 10, kSwatchGap = 8;
inline constexpr qreal kLeadFont = 12.5, kFigureFont = 13, kDetailFont = 13;

struct Row {
    QString lead;                  // a model id: the one text that may be cut
    QString figure;                // at the end of the first line
    QStringList details;           // the second line's pieces
    std::optional<QColor> swatch;  // the model's colour before its id
};

// The height of `row`'s block at `width`.
qreal height(const Row& row, qreal width);
// Where block `i` lies at `width`, the blocks stacked from the top with a
// hairline between them; `block(k)` gives the k-th.
QRectF blockRect(int i, qreal width, const std::function<Row(int)>& block);
// Draws `row` in `block` (its width, from its top) with a hairline under it.
void paint(QPainter& p, const QRectF& block, const Row& row);

}  // namespace TwoLineRows

}  // namespace tavlen
