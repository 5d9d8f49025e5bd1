#pragma once
#include <QList>
#include <QWidget>

#include "design/painted_rows.h"
#include "design/two_line_rows.h"
#include "model/history_item.h"

namespace tavlen {

// The table of logged requests, painted row by row. From a window width of
// 768 on a grid of seven columns under a header (time, model, input, output,
// cache read, charge, time taken); below it a list of two-line blocks (the
// model and the charge as a debit, then time, tokens in and out and the
// duration, wrapping to more lines where they do not fit). Without rows only a one-line notice. Rows are shown in the
// order given; the table has no selection and takes no taps. A reader reads
// it as a list with one item per request, each cell after its heading.
class RequestTable : public QWidget, public PaintedRows {
public:
    static constexpr qreal kColumnGap = 16;
    static constexpr qreal kHeaderHeight = 36, kRowHeight = 40;
    static constexpr qreal kFont = 13, kHeaderFont = 12.5, kMonoFont = 12.5;
    static constexpr qreal kModelMin = 90;

    explicit RequestTable(QWidget* parent = nullptr);

    void setItems(QList<HistoryItem> items);
    const QList<HistoryItem>& items() const { return items_; }

    // Which arrangement the current window width picks.
    enum class Layout { empty, narrow, wide };
    // At the table's own width: the grid only where its seven columns fit.
    Layout layout() const;
    Layout layoutAt(qreal width) const;
    static Layout layoutFor(qreal windowWidth, bool empty);

    // The texts of one row, as each arrangement shows them.
    static QStringList wideCells(const HistoryItem& item);
    static QString narrowCharge(const HistoryItem& item);
    static QStringList narrowDetails(const HistoryItem& item);
    static QStringList headers();

    int readerRowCount() const override { return int(items_.size()); }
    QString readerRowText(int row) const override;
    QRect readerRowRect(int row) const override;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    // Where each block of the list form starts at `width`, and where the
    // last ends; kept for the width last asked.
    const QList<qreal>& blockTops(qreal width) const;
    // Column widths of the grid at `width`; the model column takes what is left.
    QList<qreal> columnWidths(qreal width) const;
    // Whether the grid's columns fit `width`, the model column at least
    // kModelMin wide.
    bool gridFits(qreal width) const;
    void paintWide(QPainter& p, const QRect& clip);
    void paintNarrow(QPainter& p, const QRect& clip);

    QList<HistoryItem> items_;
    QList<QStringList> cells_;
    QList<qreal> natural_;
    QList<TwoLineRows::Row> blocks_;
    mutable qreal topsWidth_ = -1;
    mutable QList<qreal> tops_;
};

}  // namespace tavlen
