/*
 * Draws two views of usage by model: a bar per model with its request count, and a table of
 * requests, tokens and amount charged. ModelBars paints from a list fixed at construction, and its
 * first show starts the growth value that scales the bars. ByModelTable frames a painted grid,
 * which formats its cells once and then picks columns or two-line blocks from the width it has.
 * Painting, height and the rectangles given to a reader must follow the same row geometry, so a
 * change of spacing has to reach all of them.
 */
#include "overview/model_bars.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "design/a11y.h"
#include "design/breakpoints.h"
#include "design/drawn_text.h"
#include "design/empty_line.h"
#include "design/fonts.h"
#include "design/painted_rows.h"
#include "design/height_follower.h"
#include "design/tabular_text.h"
#include "overview/donut.h"
#include "design/two_line_rows.h"
#include "overview/viz.h"
#include "service/fmt.h"
#include "service/translation.h"

namespace tavlen {

namespace {
constexpr Color kTrack{0x111111, 0xF2F2F3, 0.06, 0.06};
}  // namespace

// Scales by the largest finite figure, which counts as at least 1, so a list of zeros does not
// divide by zero. With figures 200, 50 and 1 the shares are 1, 0.25 and 0.005, and the last is
// raised to kMinShare, 0.015, so that a small model still shows a bar. A zero gets that same
// minimum.
double ModelBars::share(double v, const QList<Row>& rows) {
    double top = 1;
    for (const Row& r : rows)
        if (std::isfinite(r.second)) top = std::max(top, r.second);
    // Positive infinity fills the bar. NaN and negative infinity fail the comparison with 0 and
    // end at the minimum share.
    const double s = std::isfinite(v) ? v / top : (v > 0 ? 1.0 : 0.0);
    return std::clamp(s, kMinShare, 1.0);
}

ModelBars::ModelBars(QList<Row> rows, ColorOf colorOf, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)), colorOf_(std::move(colorOf)), grow_(this, 0) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(L("Requests by model"));
    A11y::mark(this, QAccessible::Chart);
    // The layout exists just in the empty case, and sizeHint() relies on that when it asks
    // layout() for a height.
    if (rows_.isEmpty()) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(new EmptyLine(L("No data"), this));
    }
}

QStringList ModelBars::values() const {
    QStringList out;
    for (const Row& r : rows_) out << Fmt::nf(r.second, 0);
    return out;
}

void ModelBars::showEvent(QShowEvent*) {
    // A widget can be shown again after a hide, and the flag keeps the bars from growing a second
    // time.
    if (shown_) return;
    shown_ = true;
    grow_.to(1, kGrowDuration, Curve::bezier(0.2, 0, 0, 1));
}

QString ModelBars::readerRowText(int i) const {
    if (i < 0 || i >= rows_.size()) return {};
    return Donut::displayName(rows_[i].first) + QStringLiteral(": ") + Fmt::nf(rows_[i].second, 0);
}

// Row i starts i line heights and i gaps down, the same step paintEvent() takes. Rounding outward
// keeps the whole row inside the rectangle.
QRect ModelBars::readerRowRect(int i) const {
    return QRectF(0, i * (lineHeight() + kLineGap), width(), lineHeight()).toAlignedRect();
}

qreal ModelBars::lineHeight() const {
    return QFontMetricsF(Font::inter(kFont)).height() + kBarGap + kBar;
}

QSize ModelBars::sizeHint() const {
    if (rows_.isEmpty()) return QSize(300, layout()->sizeHint().height());
    // Gaps stand between rows, none after the last: three rows take three line heights and two
    // gaps of 12.
    const qreal h = rows_.size() * lineHeight() + (rows_.size() - 1) * kLineGap;
    return QSize(300, int(std::ceil(h)));
}

void ModelBars::paintEvent(QPaintEvent*) {
    if (rows_.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = Font::inter(kFont);
    const QFontMetricsF fm(f);
    const qreal W = width();
    const qreal g = grow_.value();
    qreal y = 0;
    for (const Row& r : rows_) {
        const QString value = Fmt::nf(r.second, 0);
        // The figure is measured first, and the name gets the rest less 8 pixels, so a long name
        // is cut short before it reaches the figure.
        const qreal vw = TabularText::width(f, value);
        const qreal base = y + fm.ascent();
        p.setFont(f);
        p.setPen(T::fg());
        DrawnText::at(p, QPointF(0, base), Donut::displayName(r.first), std::max<qreal>(0, W - vw - 8), TextFit::elide);
        p.setPen(T::muted());
        TabularText::draw(p, QPointF(W - vw, base), f, value);
        const qreal by = y + fm.height() + kBarGap;
        p.setPen(Qt::NoPen);
        p.setBrush(kTrack());
        p.drawRoundedRect(QRectF(0, by, W, kBar), kBar / 2, kBar / 2);
        const qreal len = W * share(r.second, rows_) * g;
        if (len > 0) {
            p.setBrush(colorOf_(r.first)());
            // The horizontal radius is capped at half the length, since a growing or tiny bar can
            // be shorter than it is high: a length of 4 gives corners 2 across and 4 down.
            p.drawRoundedRect(QRectF(0, by, len, kBar), std::min(kBar, len) / 2, kBar / 2);
        }
        y += lineHeight() + kLineGap;
    }
}

QString ByModelTable::charged(double spent) {
    if (spent >= 100) return wholeFigure(spent);
    return Fmt::nf(spent, 1);
}

// The order matches the table's headings after the model name; the grid reads column c from entry
// c - 1.
QStringList ByModelTable::cells(const UsageReport::ByModel& row) {
    return {Fmt::nf(row.requests, 0), Fmt::tok(row.input), Fmt::tok(row.output), charged(row.spent)};
}

namespace {

// The painted grid of the table: column widths from the widest text, the
// first column taking what is left of the width.
class ModelTableGrid : public QWidget, public PaintedRows {
public:
    ModelTableGrid(QList<UsageReport::ByModel> rows, ByModelTable::ColorOf color, QWidget* parent)
        : QWidget(parent), rows_(std::move(rows)), color_(std::move(color)) {
        heads_ = {L("Model"), L("Requests"), L("Input"), L("Output"), L("Charged, tokens")};
        for (const auto& r : rows_) cells_.append(ByModelTable::cells(r));
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        setAccessibleName(L("By model"));
    }
    // A column is as wide as its heading or its widest cell, whichever is wider. The model column
    // adds 18 to the name for the 10-pixel colour square and the 8 pixels after it, the same 18
    // that paintEvent() indents by.
    QList<qreal> widths() const {
        const QFont hf = Font::inter(ByModelTable::kHeadFont, QFont::Medium), cf = Font::inter(ByModelTable::kCellFont);
        const QFontMetricsF hfm(hf);
        QList<qreal> w(5, 0);
        for (int c = 0; c < 5; ++c) w[c] = hfm.horizontalAdvance(heads_[c]);
        const QFontMetricsF mfm(Font::mono(ByModelTable::kMonoFont));
        for (qsizetype i = 0; i < rows_.size(); ++i) {
            w[0] = std::max(w[0], 18 + mfm.horizontalAdvance(rows_[i].model));
            for (int c = 1; c < 5; ++c) w[c] = std::max(w[c], TabularText::width(cf, cells_[i][c - 1]));
        }
        return w;
    }
    qreal natural() const {
        qreal s = 4 * ByModelTable::kColGap;
        // Rounding each column up makes the sum at least what paintEvent() needs, so the column
        // form is chosen only where it fits.
        for (qreal w : widths()) s += std::ceil(w);
        return s;
    }
    // The columns where they all fit, else a block of two lines per model.
    bool twoLine(qreal width) const { return width < natural(); }
    TwoLineRows::Row block(int i) const {
        const QStringList& c = cells_[i];
        const double requests = rows_[i].requests;
        // A count that Fmt::fits() rejects is shown as 0, as converting a double outside the range
        // of qint64 is undefined.
        const QString count = LN("{n} request|{n} requests", Fmt::fits(requests) ? qint64(requests) : 0);
        return {rows_[i].model, c[3], QStringList{count, QStringLiteral("↓") + c[1] + QStringLiteral("  ↑") + c[2]},
                color_(rows_[i].model)()};
    }
    qreal headHeight() const {
        return QFontMetricsF(Font::inter(ByModelTable::kHeadFont, QFont::Medium)).height() + 20;
    }
    qreal rowHeight() const { return QFontMetricsF(Font::inter(ByModelTable::kCellFont)).height() + 24; }
    // In columns, the rule under the heading takes 1 pixel and so does the rule under each row.
    // Row i therefore starts 1 below the heading plus i steps, each a row height and 1 pixel.
    // paintEvent() adds up the same steps as it draws.
    QRectF rowRect(int i, qreal width) const {
        if (!twoLine(width)) return QRectF(0, headHeight() + 1 + i * (rowHeight() + 1), width, rowHeight());
        return TwoLineRows::blockRect(i, width, [this](int k) { return block(k); });
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        if (rows_.isEmpty()) return int(std::ceil(headHeight() + 1));
        return int(std::ceil(rowRect(int(rows_.size()) - 1, w).bottom() + 1));
    }
    QSize sizeHint() const override {
        const int w = int(std::ceil(natural()));
        return QSize(w, heightForWidth(w));
    }
    // A zero minimum lets a layout squeeze the grid below its natural width, which is where the
    // two-line form takes over.
    QSize minimumSizeHint() const override { return QSize(0, 0); }

    int readerRowCount() const override { return int(rows_.size()); }
    QString readerRowText(int row) const override {
        if (row < 0 || row >= rows_.size()) return {};
        return PaintedRows::spoken(heads_, QStringList{rows_[row].model} + cells_[row]);
    }
    QRect readerRowRect(int row) const override { return rowRect(row, width()).toAlignedRect(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (twoLine(width())) {
            qreal y = 0;
            for (int i = 0; i < rows_.size(); ++i) {
                const TwoLineRows::Row b = block(i);
                TwoLineRows::paint(p, QRectF(0, y, width(), 0), b);
                y += TwoLineRows::height(b, width()) + 1;
            }
            return;
        }
        QList<qreal> w = widths();
        qreal used = 4 * ByModelTable::kColGap;
        for (qreal v : w) used += v;
        // The model column takes whatever width is left over.
        w[0] += std::max<qreal>(0, width() - used);
        QList<qreal> x(5, 0);
        for (int c = 1; c < 5; ++c) x[c] = x[c - 1] + w[c - 1] + ByModelTable::kColGap;
        const QFont hf = Font::inter(ByModelTable::kHeadFont, QFont::Medium);
        const QFontMetricsF hfm(hf);
        p.setFont(hf);
        p.setPen(T::muted());
        const qreal hb = 10 + hfm.ascent();
        for (int c = 0; c < 5; ++c) {
            // The model heading starts at the left edge, while the others end at the right edge of
            // their column, in line with the right-aligned figures below.
            const qreal tx = c == 0 ? 0 : x[c] + w[c] - hfm.horizontalAdvance(heads_[c]);
            DrawnText::at(p, QPointF(tx, hb), heads_[c]);
        }
        qreal y = headHeight();
        p.fillRect(QRectF(0, y, width(), 1), T::line());
        y += 1;
        const QFont cf = Font::inter(ByModelTable::kCellFont), mf = Font::mono(ByModelTable::kMonoFont);
        const QFontMetricsF cfm(cf), mfm(mf);
        for (qsizetype i = 0; i < rows_.size(); ++i) {
            const qreal cy = y + rowHeight() / 2;
            p.setPen(Qt::NoPen);
            p.setBrush(color_(rows_[i].model)());
            p.drawRoundedRect(QRectF(0, cy - 5, 10, 10), 3, 3);
            p.setFont(mf);
            p.setPen(T::fg());
            // The baseline sits half of ascent minus descent below the middle: with 12 and 4 it is
            // 4 lower, so the text reaches 8 up and 8 down.
            DrawnText::at(p, QPointF(18, cy + (mfm.ascent() - mfm.descent()) / 2), rows_[i].model,
                          std::max<qreal>(0, w[0] - 18), TextFit::elide);
            const qreal base = cy + (cfm.ascent() - cfm.descent()) / 2;
            for (int c = 1; c < 5; ++c) {
                const QString& t = cells_[i][c - 1];
                TabularText::draw(p, QPointF(x[c] + w[c] - TabularText::width(cf, t), base), cf, t);
            }
            y += rowHeight();
            p.fillRect(QRectF(0, y, width(), 1), T::line());
            y += 1;
        }
    }

private:
    QList<UsageReport::ByModel> rows_;
    ByModelTable::ColorOf color_;
    QStringList heads_;
    QList<QStringList> cells_;
};

}  // namespace

ByModelTable::ByModelTable(QList<UsageReport::ByModel> rows, ColorOf color, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto* grid = new ModelTableGrid(std::move(rows), std::move(color), this);
    HeightFollower::follow(grid);
    col->addWidget(grid);
    table_ = grid;
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void ByModelTable::setWindowWidth(qreal) {
    // The rows take their two-line form by the width they get.
    table_->updateGeometry();
}

QSize ByModelTable::sizeHint() const {
    return table_->sizeHint();
}

}  // namespace tavlen
