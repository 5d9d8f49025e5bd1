/*
 * Turns request records into six texts apiece and paints them either as aligned columns or as
 * two-line blocks. The texts are made once, when the grid is built; measuring, painting and the
 * screen reader rows then read the same strings, so they cannot disagree. The form is chosen from
 * the current width alone, by comparing it with the measured width of the columns, and both the
 * height calculation and the painting ask that same question. With no requests, a line of text
 * takes the grid's place.
 */
#include "overview/recent_requests.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "design/breakpoints.h"
#include "design/drawn_text.h"
#include "design/empty_line.h"
#include "design/fonts.h"
#include "design/painted_rows.h"
#include "design/height_follower.h"
#include "design/t.h"
#include "design/tabular_text.h"
#include "design/two_line_rows.h"
#include "overview/viz.h"
#include "service/fmt.h"
#include "service/translation.h"

namespace tavlen {

namespace {

constexpr qreal kHeadFont = 12, kCellFont = 13, kMonoFont = 12.5;

// Holds no child widgets for its rows: they are painted, and their text and rectangles are handed
// out through the reader methods. What rowRect computes has to match the steps paintEvent takes
// down the page, or the height and the reader rectangles drift away from the picture.
class RecentGrid : public QWidget, public PaintedRows {
public:
    RecentGrid(QList<HistoryItem> items, QWidget* parent) : QWidget(parent), items_(std::move(items)) {
        // The headings stand in the order of RecentRequests::cells; the loops below index both by
        // the same column number, 0 to 5.
        heads_ = {L("Time"), L("Model"), L("Input"), L("Output"), L("Charged, tokens"), L("Duration")};
        for (const HistoryItem& it : items_) cells_.append(RecentRequests::cells(it));
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        setAccessibleName(L("Recent requests"));
    }
    // Each column is as wide as its widest text, heading included. Column 1, the model, is
    // measured in the monospaced font it is painted in, the others as tabular text.
    QList<qreal> widths() const {
        const QFontMetricsF hfm(Font::inter(kHeadFont, QFont::Medium)), mfm(Font::mono(kMonoFont));
        const QFont cf = Font::inter(kCellFont);
        QList<qreal> w(6, 0);
        for (int c = 0; c < 6; ++c) w[c] = hfm.horizontalAdvance(heads_[c]);
        for (const QStringList& row : cells_)
            for (int c = 0; c < 6; ++c)
                w[c] = std::max(w[c], c == 1 ? mfm.horizontalAdvance(row[c]) : TabularText::width(cf, row[c]));
        // Long model ids are cut rather than widening the table without end.
        w[1] = std::min<qreal>(w[1], 220);
        return w;
    }
    // Each column is rounded up before adding, so the unrounded widths used in painting fit
    // whenever this sum does. The five gaps add 5 * 16 = 80.
    qreal natural() const {
        qreal s = 5 * RecentRequests::kColGap;
        for (qreal w : widths()) s += std::ceil(w);
        return s;
    }
    // The columns where they all fit, else a block of two lines per request.
    bool twoLine(qreal width) const { return width < natural(); }
    // Maps the six cells to the block: model and charge on the first line, then time, both token
    // counts and duration.
    TwoLineRows::Row block(int i) const {
        const QStringList& c = cells_[i];
        return {c[1], QStringLiteral("−") + c[4],
                QStringList{c[0], QStringLiteral("↓") + c[2] + QStringLiteral("  ↑") + c[3], c[5]}};
    }
    // The 20 is 10 above and 10 below the text; the painting sets the heading's baseline at 10
    // plus the ascent.
    qreal headHeight() const { return QFontMetricsF(Font::inter(kHeadFont, QFont::Medium)).height() + 20; }
    qreal rowHeight() const { return QFontMetricsF(Font::inter(kCellFont)).height() + 22; }
    // Where row `i` starts and how tall it is at `width`.
    QRectF rowRect(int i, qreal width) const {
        // In columns, the heading and its 1 px line come first, and each row is followed by a line
        // of its own. With a heading of 35 and rows of 38, row 2 starts at 35 + 1 + 2 * 39 = 114.
        if (!twoLine(width)) return QRectF(0, headHeight() + 1 + i * (rowHeight() + 1), width, rowHeight());
        return TwoLineRows::blockRect(i, width, [this](int k) { return block(k); });
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // Without this return the last row would be looked up at index -1.
        if (cells_.isEmpty()) return 0;
        const QRectF last = rowRect(int(cells_.size()) - 1, w);
        // The extra pixel is the line under the last row.
        return int(std::ceil(last.bottom() + 1));
    }
    QSize sizeHint() const override {
        // At exactly the natural width twoLine is false, so the hinted height is that of the
        // column form.
        const int w = int(std::ceil(natural()));
        return QSize(w, heightForWidth(w));
    }
    // Lets a layout shrink the grid below its natural width, which is what brings the two-line
    // form about.
    QSize minimumSizeHint() const override { return QSize(0, 0); }

    int readerRowCount() const override { return int(cells_.size()); }
    // An index outside the list yields an empty row here instead of failing.
    QString readerRowText(int row) const override { return PaintedRows::spoken(heads_, cells_.value(row)); }
    QRect readerRowRect(int row) const override { return rowRect(row, width()).toAlignedRect(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (twoLine(width())) {
            // Blocks can differ in height, so y is accumulated, with 1 px between blocks. This
            // form has no heading row.
            qreal y = 0;
            for (int i = 0; i < cells_.size(); ++i) {
                const TwoLineRows::Row b = block(i);
                TwoLineRows::paint(p, QRectF(0, y, width(), 0), b);
                y += TwoLineRows::height(b, width()) + 1;
            }
            return;
        }
        QList<qreal> w = widths();
        qreal used = 5 * RecentRequests::kColGap;
        for (qreal v : w) used += v;
        // Spare width goes to the model column. If columns and gaps need 500 and the widget has
        // 600, that column grows by 100, so an id capped at 220 in measuring can show more before
        // it is cut.
        w[1] += std::max<qreal>(0, width() - used);
        QList<qreal> x(6, 0);
        for (int c = 1; c < 6; ++c) x[c] = x[c - 1] + w[c - 1] + RecentRequests::kColGap;
        const QFont hf = Font::inter(kHeadFont, QFont::Medium);
        const QFontMetricsF hfm(hf);
        p.setFont(hf);
        p.setPen(T::muted());
        for (int c = 0; c < 6; ++c) {
            // Time and model are left-aligned; the four figure columns end at their column's right
            // edge, headings and cells alike.
            const qreal tx = c < 2 ? x[c] : x[c] + w[c] - hfm.horizontalAdvance(heads_[c]);
            DrawnText::at(p, QPointF(tx, 10 + hfm.ascent()), heads_[c]);
        }
        qreal y = headHeight();
        p.fillRect(QRectF(0, y, width(), 1), T::line());
        y += 1;
        const QFont cf = Font::inter(kCellFont), mf = Font::mono(kMonoFont);
        const QFontMetricsF cfm(cf), mfm(mf);
        for (const QStringList& row : cells_) {
            const qreal cy = y + rowHeight() / 2;
            // Centres the text on the row: with an ascent of 12 and a descent of 4 the baseline
            // lies 4 below the middle. The model's font has its own metrics, so its baseline is
            // worked out separately.
            const qreal base = cy + (cfm.ascent() - cfm.descent()) / 2;
            p.setPen(T::muted());
            TabularText::draw(p, QPointF(0, base), cf, row[0]);
            p.setFont(mf);
            p.setPen(T::fg());
            DrawnText::at(p, QPointF(x[1], cy + (mfm.ascent() - mfm.descent()) / 2), row[1], w[1], TextFit::elide);
            for (int c = 2; c < 6; ++c) {
                p.setPen(c == 4 ? T::fg() : T::muted());
                TabularText::draw(p, QPointF(x[c] + w[c] - TabularText::width(cf, row[c]), base), cf, row[c]);
            }
            y += rowHeight();
            p.fillRect(QRectF(0, y, width(), 1), T::line());
            y += 1;
        }
    }

private:
    QList<HistoryItem> items_;
    QStringList heads_;
    QList<QStringList> cells_;
};

}  // namespace

QStringList RecentRequests::cells(const HistoryItem& item) {
    // The dash stays for a duration that is absent or not finite.
    QString duration = QStringLiteral("—");
    if (item.durationMs && std::isfinite(*item.durationMs))
        duration = L("{n} s", {{"n", Fmt::nf(*item.durationMs / 1000, 1)}});
    return {Fmt::when(item.time),   item.model, Fmt::tok(item.input), Fmt::tok(item.output),
            Fmt::tok(item.charged), duration};
}

RecentRequests::RecentRequests(QList<HistoryItem> items, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    if (items.isEmpty()) {
        // Both branches set table_, because setWindowWidth and sizeHint use it without a check.
        table_ = new EmptyLine(L("No requests yet"), this);
        col->addWidget(table_);
        return;
    }
    auto* grid = new RecentGrid(std::move(items), this);
    HeightFollower::follow(grid);
    col->addWidget(grid);
    table_ = grid;
}

// The argument is ignored; updateGeometry tells the layout that the table's size hints need asking
// for again.
void RecentRequests::setWindowWidth(qreal) {
    // The rows take their two-line form by the width they get.
    table_->updateGeometry();
}

QSize RecentRequests::sizeHint() const {
    return table_->sizeHint();
}

}  // namespace tavlen
