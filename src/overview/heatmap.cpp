/*
 * Turns usage cells into a 7 by 24 table of requests and tokens, and shows it as a tinted grid
 * with a legend above and three summary figures below. The static functions of Heatmap hold the
 * arithmetic: they fill the table, find its maximum and derive tint levels, busiest day and hour,
 * and weekday share. The constructor runs them once and hands copies of the results to its child
 * widgets, so new data needs a new Heatmap. In HeatGrid mouse events all go through setPoint,
 * which updates the hovered cell, its two animations and the tip; painting then lays the moving
 * cells over a cached picture of the resting grid.
 */
#include "overview/heatmap.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

#include "design/a11y.h"
#include "design/drawn_text.h"
#include "design/empty_line.h"
#include "design/fonts.h"
#include "design/plain_scroll.h"
#include "design/theme.h"
#include "overview/chart_legend.h"
#include "overview/chart_tip.h"
#include "overview/viz.h"
#include "service/fmt.h"
#include "service/translation.h"

namespace tavlen {

namespace {

constexpr Color kEmptyCell{0x111111, 0xF2F2F3, 0.05, 0.05};
constexpr Color kBoxTint{0x111111, 0xF2F2F3, 0.02, 0.02};
constexpr double kGrowDuration = 0.25;

// The three figures under the grid, each a label over a value in a box.
class HeatFigures : public QWidget {
public:
    static constexpr qreal kPadTop = 16, kGap = 10, kPadX = 14, kPadY = 12, kLine = 4, kRadius = 12;
    static constexpr qreal kLabelFont = 11.5, kValueFont = 16;

    // The boxes are painted rather than built from child widgets, so the accessible name carries
    // their whole text as "label: value" pairs joined by semicolons. The size policy must announce
    // height for width, or a layout would not ask for the taller, stacked form.
    HeatFigures(QList<std::pair<QString, QString>> boxes, QWidget* parent) : QWidget(parent), boxes_(std::move(boxes)) {
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        QStringList names;
        for (const auto& [label, value] : boxes_) names << label + QStringLiteral(": ") + value;
        setAccessibleName(names.join(QStringLiteral("; ")));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        const int n = columns(w);
        const qreal box = boxHeight(boxWidth(w, n));
        // Rounds up to whole rows: three boxes give (3 + 2) / 3 = 1 row in three columns and 3 / 1
        // = 3 rows in one.
        const int rows = int((boxes_.size() + n - 1) / n);
        return int(std::ceil(kPadTop + rows * box + (rows - 1) * kGap));
    }
    QSize sizeHint() const override { return QSize(420, heightForWidth(420)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int n = columns(width());
        const qreal bw = boxWidth(width(), n);
        const qreal lh = labelHeight(bw);
        const qreal h = boxHeight(bw);
        const QFont lf = Font::inter(kLabelFont);
        for (int i = 0; i < boxes_.size(); ++i) {
            const QRectF box((i % n) * (bw + kGap), kPadTop + (i / n) * (h + kGap), bw, h);
            p.setPen(Qt::NoPen);
            p.setBrush(kBoxTint());
            p.drawRoundedRect(box, kRadius, kRadius);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(T::line(), 1));
            // The half pixel inset keeps the one pixel outline inside the box, and the radius
            // shrinks by the same half so the corners stay parallel.
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
            const qreal inner = std::max<qreal>(0, bw - 2 * kPadX);
            p.setFont(lf);
            p.setPen(T::muted());
            DrawnText::wrapped(p, QRectF(box.left() + kPadX, box.top() + kPadY, inner, lh), Qt::AlignLeft,
                               boxes_[i].first);
            // The value shrinks to 70 % before the boxes stand one under another.
            const QString& value = boxes_[i].second;
            const QFont vf = fittingValueFont(value, inner);
            const QFontMetricsF vfm(vf);
            p.setFont(vf);
            p.setPen(T::fg());
            const qreal vy = box.top() + kPadY + lh + kLine;
            // A shrunk value is centred in the height of the full-size font, so its box stays as
            // tall as its neighbours.
            DrawnText::at(p, QPointF(box.left() + kPadX, vy + (valueHeight() - vfm.height()) / 2 + vfm.ascent()), value,
                          inner);
        }
    }

private:
    static QFont valueFont(qreal size) {
        QFont f = Font::inter(size, QFont::Medium);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
        return f;
    }
    // The largest size from 100 % down to 70 % at which `value` fits `inner`.
    static QFont fittingValueFont(const QString& value, qreal inner) {
        QFont vf = valueFont(kValueFont);
        // Goes down from 16 in steps of 0.5 while the size is at least 11.2, so 11.5 is the last
        // one tried. If even that is too wide it is returned all the same, and callers have to
        // measure the result again, as columns does.
        for (qreal s = kValueFont; s >= kValueFont * 0.7; s -= 0.5) {
            vf = valueFont(s);
            if (QFontMetricsF(vf).horizontalAdvance(value) <= inner) break;
        }
        return vf;
    }
    // Three boxes in a row, or one under another where a value would not
    // fit its box even at 70 %.
    int columns(qreal w) const {
        // The test uses the width of a box in a row of three, whatever layout is in use now, so
        // the answer depends on the width and the values alone. Painting and heightForWidth both
        // ask here and therefore agree.
        const qreal inner = boxWidth(w, 3) - 2 * kPadX;
        for (const auto& box : boxes_)
            if (QFontMetricsF(fittingValueFont(box.second, inner)).horizontalAdvance(box.second) > inner) return 1;
        return 3;
    }
    // At a width of 420 three boxes get (420 - 2 * 10) / 3 = 133.3 each; a width too small for the
    // gaps gives 0, not a negative box.
    static qreal boxWidth(qreal w, int n) { return std::max<qreal>(0, (w - (n - 1) * kGap) / n); }
    qreal boxHeight(qreal bw) const { return 2 * kPadY + labelHeight(bw) + kLine + valueHeight(); }
    // Measured at the full font size even when a value is drawn smaller, so box height does not
    // depend on the fitted size.
    qreal valueHeight() const { return QFontMetricsF(valueFont(kValueFont)).height(); }
    // The tallest label at the boxes' width: labels wrap as far as they need.
    qreal labelHeight(qreal bw) const {
        const QFontMetricsF fm(Font::inter(kLabelFont));
        const qreal inner = std::max<qreal>(1, bw - 2 * kPadX);
        // Starts from one line of text and takes the tallest label, so the values in a row share
        // one level even when a single label wraps.
        qreal h = fm.height();
        for (const auto& box : boxes_)
            h = std::max(h, fm.boundingRect(QRectF(0, 0, inner, 1000), Qt::TextWordWrap, box.first).height());
        return std::ceil(h);
    }

    QList<std::pair<QString, QString>> boxes_;
};

}  // namespace

// English keys, to be passed through L before they are shown. Index 0 is Monday, matching the rows
// of Grid.
const QStringList& Heatmap::dow() {
    static const QStringList keys = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    return keys;
}

const QStringList& Heatmap::dowFull() {
    static const QStringList keys = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    return keys;
}

Heatmap::Grid Heatmap::grid(const QList<UsageReport::Heat>& cells) {
    Grid g{};
    for (const UsageReport::Heat& c : cells) {
        // Weekdays count from 1 in the report and from 0 in the grid. The check must come before
        // the indexing below, since the arrays do no bounds checking of their own.
        if (c.dow < 1 || c.dow > 7 || c.hour < 0 || c.hour > 23) continue;
        g[c.dow - 1][c.hour] = Entry{c.requests, c.tokens};
    }
    return g;
}

// Starting at 0 with a strict comparison means negative and NaN counts never become the maximum,
// so a result of 0 tells the constructor there is nothing to show.
double Heatmap::maximum(const Grid& g) {
    double m = 0;
    for (const auto& row : g)
        for (const Entry& e : row)
            if (e.requests > m) m = e.requests;
    return m;
}

int Heatmap::level(double v, double max) {
    if (v == 0 || std::isnan(v)) return 0;
    // Without a usable maximum there is nothing to divide by; a count above 0 then gets the
    // strongest tint.
    if (!(max > 0)) return v > 0 ? 4 : 0;
    // With a maximum of 200, a count of 50 gives 1 and 51 gives ceil(1.02) = 2, so any count above
    // 0, however small, reaches at least level 1. The checks after it turn negative and NaN
    // quotients into 0 and cap the rest at 4 before the conversion to int.
    const double q = std::ceil(v / max * 4);
    if (!(q >= 0)) return 0;
    return int(std::min(q, 4.0));
}

// The strengths for levels 1 to 4 are repeated in the legend built by the Heatmap constructor;
// change both together or the legend no longer matches the cells.
QColor Heatmap::fill(int level) {
    switch (level) {
        case 1:
            return Viz::accent(0.28);
        case 2:
            return Viz::accent(0.5);
        case 3:
            return Viz::accent(0.74);
        case 4:
            return Viz::accent();
        default:
            return kEmptyCell();
    }
}

namespace {
// The first index of the largest total; 0 when nothing is above the others.
template <size_t N>
int firstLargest(const std::array<double, N>& totals) {
    // The strict comparison keeps the earlier index on a tie, so equal totals on Tuesday and
    // Friday give Tuesday.
    int best = 0;
    for (size_t i = 1; i < N; ++i)
        if (totals[i] > totals[best]) best = int(i);
    return best;
}
}  // namespace

int Heatmap::busiestDay(const Grid& g) {
    std::array<double, 7> t{};
    for (int d = 0; d < 7; ++d)
        for (const Entry& e : g[d]) t[d] += e.requests;
    return firstLargest(t);
}

int Heatmap::busiestHour(const Grid& g) {
    std::array<double, 24> t{};
    for (const auto& row : g)
        for (int h = 0; h < 24; ++h) t[h] += row[h].requests;
    return firstLargest(t);
}

std::optional<qint64> Heatmap::weekdayShare(const Grid& g) {
    double total = 0, work = 0;
    for (int d = 0; d < 7; ++d)
        for (const Entry& e : g[d]) {
            total += e.requests;
            if (d < 5) work += e.requests;
        }
    // Dividing by at least 1 makes an empty grid give 0 per cent instead of NaN. With 150 of 200
    // requests in rows 0 to 4 the share is 75.
    const double share = work / std::max(total, 1.0) * 100;
    if (!showable(share)) return std::nullopt;
    return roundWhole(share);
}

QString Heatmap::weekdayText(std::optional<qint64> share) {
    return share ? QString::number(*share) + QLatin1Char('%') : QStringLiteral("—");
}

QString Heatmap::cellHeading(int row, int hour) {
    // The modulo closes the last hour at midnight: hour 23 reads "23:00–00:00".
    return L(dow().value(row)) + QString::asprintf(", %02d:00–%02d:00", hour, (hour + 1) % 24);
}

Heatmap::Heatmap(const QList<UsageReport::Heat>& cells, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const Grid g = grid(cells);
    const double max = maximum(g);
    empty_ = !(max > 0);
    setAccessibleName(L("Activity by hour"));
    if (empty_) {
        // The empty state ends here, so gridView_ stays null and callers of gridView must allow
        // for that.
        col->addWidget(new EmptyLine(L("No requests yet"), this));
        return;
    }
    QList<ChartLegend::Item> items;
    const char* levels[] = {"Low", "Medium", "High", "Peak"};
    for (int lv = 1; lv <= 4; ++lv) {
        // Index 0 only fills the place of the empty level, so that lv can index this array
        // directly while the names need lv - 1.
        const qreal opacity[] = {0, 0.28, 0.5, 0.74, 1};
        items.append({Viz::accent, opacity[lv], L(levels[lv - 1])});
    }
    ChartLegend::Look look;
    look.spacing = 16;
    look.radius = 5;
    look.fontSize = 12;
    col->addWidget(new ChartLegend(items, look, this));

    // A frame for narrow windows, where what it holds is wider than the page.
    auto* scroll = new PlainScroll(this, Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(int(HeatGrid::kHeight));
    scroll->setAccessibleName(L("Activity by hour"));
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* gv = new HeatGrid(g, scroll);
    scroll->setWidget(gv);
    gridView_ = gv;
    col->addWidget(scroll);

    // Some cell has requests by now, so index 0 here means a real Monday or midnight and not the
    // fallback for an empty grid.
    const int day = busiestDay(g), hour = busiestHour(g);
    col->addWidget(new HeatFigures({{L("Busiest day"), L(dowFull().value(day))},
                                    {L("Busiest hour"), QString::asprintf("%02d:00", hour)},
                                    {L("On weekdays"), weekdayText(weekdayShare(g))}},
                                   this));
}

// Both animations start at 1, the resting scale. The grid and its maximum do not change after
// this, which lets paintEvent keep its picture of the cells.
HeatGrid::HeatGrid(const Heatmap::Grid& grid, QWidget* parent)
    : QWidget(parent), grid_(grid), max_(Heatmap::maximum(grid)), grow_(this, 1), shrink_(this, 1) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would do
    // nothing.
    setMouseTracking(true);
    setMinimumSize(int(kMinWidth), int(kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(L("Activity by hour"));
    A11y::mark(this, QAccessible::Chart);
    for (int d = 0; d < 7; ++d)
        for (int h = 0; h < 24; ++h)
            if (grid_[d][h].requests > 0) lit_.append({d, h});
}

// Serves both the hover tip and the screen reader rows, so the two give the same words and
// figures.
QList<TipLine> HeatGrid::cellLines(int row, int hour) const {
    const Heatmap::Entry& e = grid_[row][hour];
    return {TipLine::head(Heatmap::cellHeading(row, hour)),
            TipLine::row(std::nullopt, L("Requests"), Fmt::nf(e.requests, 0)),
            TipLine::row(std::nullopt, L("Tokens"), Fmt::tok(e.tokens))};
}

QString HeatGrid::readerRowText(int i) const {
    return i >= 0 && i < lit_.size() ? Tip::spoken(cellLines(lit_[i].first, lit_[i].second)) : QString();
}

QRect HeatGrid::readerRowRect(int i) const {
    return i >= 0 && i < lit_.size() ? cellRect(lit_[i].first, lit_[i].second).toAlignedRect() : QRect();
}

std::optional<std::pair<int, int>> HeatGrid::cellAt(QPointF p) const {
    const qreal cw = cellWidth();
    // The weekday labels are not cells, and a widget too narrow for a positive cell step would
    // otherwise divide by zero or count backwards.
    if (!(p.x() > kLabel) || cw + kGap <= 0) return std::nullopt;
    const double row = std::trunc(p.y() / (kCellH + kGap));
    // Cells are found by their step, so the gap after a cell belongs to it. At a width of 420 a
    // cell is 13.42 wide and the step 16.42: the point (100, 40) gives hour trunc(71 / 16.42) = 4
    // and row trunc(40 / 17) = 2. Truncation towards zero also gives the gap before the first cell
    // to hour 0.
    const double hour = std::trunc((p.x() - kLabel - kGap) / (cw + kGap));
    if (row < 0 || row > 6 || hour < 0 || hour > 23) return std::nullopt;
    return std::make_pair(int(row), int(hour));
}

QRectF HeatGrid::cellRect(int row, int hour) const {
    const qreal cw = cellWidth();
    // The last cell ends exactly at the widget's right edge, because cellWidth sets aside 72 for
    // 24 gaps of 3. cellAt inverts this formula, so the two must change together.
    return QRectF(kLabel + kGap + hour * (cw + kGap), row * (kCellH + kGap), cw, kCellH);
}

void HeatGrid::setPoint(std::optional<QPointF> p) {
    point_ = p;
    const std::optional<std::pair<int, int>> cell = p ? cellAt(*p) : std::nullopt;
    if (cell != hot_) {
        if (hot_) {
            // The old cell must be saved before hot_ is overwritten. Its shrinking starts from the
            // scale its growth had reached, so a cell left halfway does not jump to full size
            // first. Only one cell shrinks at a time; a newer one takes its place.
            cold_ = hot_;
            shrink_.set(grow_.value());
            shrink_.to(1, kGrowDuration, Curve::standard());
        }
        hot_ = cell;
        if (hot_) {
            grow_.set(1);
            grow_.to(kGrow, kGrowDuration, Curve::standard());
        }
    }
    // Runs on every move, also within one cell, so the tip gets the current pointer position.
    if (hot_ && p) {
        const auto [row, hour] = *hot_;
        TipLayer::show(this, *p, QSizeF(size()), cellLines(row, hour));
    } else {
        TipLayer::hide(this);
    }
    update();
}

void HeatGrid::mouseMoveEvent(QMouseEvent* e) {
    setPoint(e->position());
}
void HeatGrid::leaveEvent(QEvent*) {
    setPoint(std::nullopt);
}
void HeatGrid::hideEvent(QHideEvent*) {
    // Clears the hover directly instead of through setPoint, so no shrinking starts on a hidden
    // grid and it comes back without a hovered cell.
    point_.reset();
    hot_.reset();
    TipLayer::hide(this);
}

void HeatGrid::paintCell(QPainter& p, int d, int h, qreal scale) const {
    const int lvl = Heatmap::level(grid_[d][h].requests, max_);
    QRectF r = cellRect(d, h);
    if (scale != 1) {
        const QPointF c = r.center();
        // Scales about the centre, so the cell grows equally to all sides and over the gaps around
        // it.
        r = QRectF(c.x() - r.width() * scale / 2, c.y() - r.height() * scale / 2, r.width() * scale,
                   r.height() * scale);
    }
    p.setPen(Qt::NoPen);
    // Peak cells glow: a few widening translucent rings.
    if (lvl == 4) {
        // Painted from the widest ring inwards: spreads of 4.5, 3 and 1.5 with opacities of 0.072,
        // 0.144 and 0.216. The rings overlap, so the glow gets stronger towards the cell.
        for (int k = 3; k >= 1; --k) {
            p.setBrush(Viz::accent(0.6 * 0.12 * (4 - k)));
            const qreal g = k * 1.5;
            p.drawRoundedRect(r.adjusted(-g, -g, g, g), 4 + g, 4 + g);
        }
    }
    p.setBrush(Heatmap::fill(lvl));
    p.drawRoundedRect(r, 4, 4);
}

void HeatGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The resting grid is drawn once per size and theme; a hover frame only
    // lays the moving cells over it.
    const qreal dpr = devicePixelRatioF();
    const bool dark = Theme::dark();
    // Anything new that changes the look of the resting cells has to join this test, or the old
    // picture stays on screen.
    if (layer_.isNull() || layer_.size() != size() * dpr || layerDark_ != dark) {
        layer_ = QPixmap(size() * dpr);
        // The pixmap is sized in device pixels; setting the ratio before the painter opens lets
        // the drawing below use the widget's own coordinates.
        layer_.setDevicePixelRatio(dpr);
        layer_.fill(Qt::transparent);
        layerDark_ = dark;
        QPainter lp(&layer_);
        lp.setRenderHint(QPainter::Antialiasing);
        const QFont lf = Font::inter(11);
        const QFontMetricsF lfm(lf);
        lp.setFont(lf);
        lp.setPen(T::muted());
        for (int d = 0; d < 7; ++d) {
            const qreal y = d * (kCellH + kGap);
            DrawnText::at(lp, QPointF(0, y + (kCellH - lfm.height()) / 2 + lfm.ascent()), L(Heatmap::dow()[d]), kLabel);
        }
        for (int d = 0; d < 7; ++d)
            for (int h = 0; h < 24; ++h) paintCell(lp, d, h, 1);
        const QFont mf = Font::inter(10.5);
        const QFontMetricsF mfm(mf);
        lp.setFont(mf);
        lp.setPen(T::muted());
        const qreal cw = cellWidth();
        // The marks start at 7 * 17 + 1 = 120, which leaves them 17 of the grid's height of 137.
        const qreal my = 7 * (kCellH + kGap) + 1;
        // Marks every third hour, 0 to 21, each centred under its cell.
        for (int h = 0; h < 24; h += 3) {
            const QString t = QString::number(h);
            const qreal x = kLabel + kGap + h * (cw + kGap) + (cw - mfm.horizontalAdvance(t)) / 2;
            DrawnText::at(lp, QPointF(x, my + mfm.ascent()), t);
        }
    }
    p.drawPixmap(0, 0, layer_);
    p.setRenderHint(QPainter::Antialiasing);
    // The cell shrinking back and the one growing are drawn last, over their neighbours.
    if (cold_ && cold_ != hot_ && shrink_.value() != 1) paintCell(p, cold_->first, cold_->second, shrink_.value());
    // Comes after the shrinking cell, so where two neighbours overlap the hovered one is on top.
    // When the pointer returns to a cell that is still shrinking, the check above skips it and it
    // is drawn only here.
    if (hot_) paintCell(p, hot_->first, hot_->second, grow_.value());
}

}  // namespace tavlen
