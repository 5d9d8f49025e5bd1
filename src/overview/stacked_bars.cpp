/*
 * Adds up token rows into one map of model amounts per day, then draws those maps as stacked bars.
 * The constructor does the summing once and fixes the stacking order, the day totals and the axis
 * top; painting, tooltips and reader texts work from these results. The plot's left edge, the slot
 * width and the bar width are computed from the current size by shared methods, so the hit test
 * and the drawing agree. Pointer events store a position, from which the hovered day is derived
 * anew each time. When no day has a positive total, a line of text replaces the chart and the
 * pointer is ignored.
 */
#include "overview/stacked_bars.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "design/a11y.h"
#include "design/drawn_text.h"
#include "design/empty_line.h"
#include "design/fonts.h"
#include "overview/chart_tip.h"
#include "overview/usage_aggregation.h"
#include "overview/viz.h"
#include "service/fmt.h"
#include "service/translation.h"

namespace tavlen {

namespace {
// kLeft is the least left margin, and plotLeft may enlarge it. The gap between label and plot is
// 44 - 36 = 8. kBottom leaves room for the date labels.
constexpr qreal kTop = 8, kLeft = 44, kBottom = 24, kLabelRight = 36, kMinHeight = 180;
// The space between the axis labels' right edge and the plot.
constexpr qreal kLabelGap = kLeft - kLabelRight;
constexpr qreal kAxisFont = 10.5;

// NaN and infinity count as zero, since a single one would spoil the day's sum and with it the
// scale of the chart.
qreal barFinite(double v) {
    return std::isfinite(v) ? v : 0;
}
}  // namespace

QList<QHash<QString, double>> StackedBars::amounts(const QStringList& days, const QList<UsageReport::Day>& rows,
                                                   const QStringList& names) {
    QHash<QString, qsizetype> index;
    index.reserve(days.size());
    // Filled from the back so that the first place of a repeated key is written last and wins: for
    // days a, b, a the key a maps to 0.
    for (qsizetype i = days.size() - 1; i >= 0; --i) index[days[i]] = i;
    // One column per named model and one for the rest; the sums go into a
    // table first, and each day's map is made once at the end, so a long
    // report costs two lookups per row instead of a map insertion.
    QStringList columns;
    QHash<QString, int> columnOf;
    for (const QString& n : names)
        if (!columnOf.contains(n)) {
            columnOf.insert(n, int(columns.size()));
            columns << n;
        }
    // The rest column may already be among the names; it is added only if it is not, so it never
    // appears twice.
    int other = columnOf.value(kOtherModel, -1);
    if (other < 0) {
        other = int(columns.size());
        columns << kOtherModel;
    }
    const qsizetype width = columns.size();
    // One flat table, day by day: with 3 columns, day 2 and column 1 share cell 2 * 3 + 1 = 7. The
    // used flags tell a model whose rows sum to zero, which gets an entry, from one without rows,
    // which gets none.
    std::vector<double> sums(size_t(days.size() * width), 0);
    std::vector<char> used(sums.size(), 0);
    // A report lists each day's rows together, its models in the same order
    // every day: the day of the row before and the model seen at the same
    // place of the day before are tried first, by plain comparison, before
    // any look-up.
    const auto same = [](const QString& a, const QString& b) {
        return a.size() == b.size() && std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0;
    };
    // This and seenAt point into rows instead of copying strings, which holds because rows is not
    // changed during the loop.
    const QString* lastDate = nullptr;
    qsizetype lastDay = -1, place = 0;
    std::vector<std::pair<const QString*, int>> seenAt;
    for (const UsageReport::Day& r : rows) {
        // A change of date looks the day up and restarts the place count. Rows in another order
        // still give the right sums, just with more look-ups.
        if (!lastDate || !same(r.date, *lastDate)) {
            const auto it = index.constFind(r.date);
            lastDay = it == index.cend() ? -1 : *it;
            lastDate = &r.date;
            place = 0;
        }
        const qsizetype at = place++;
        // Rows dated outside the window are dropped.
        if (lastDay < 0) continue;
        int column;
        // The remembered column is used only after the model itself compares equal, so a differing
        // order cannot put tokens in the wrong column.
        if (size_t(at) < seenAt.size() && same(r.model, *seenAt[size_t(at)].first)) {
            column = seenAt[size_t(at)].second;
        } else {
            // A model that is not among the names falls into the rest column.
            column = columnOf.value(r.model, other);
            if (size_t(at) >= seenAt.size()) seenAt.resize(size_t(at) + 1, {&r.model, column});
            seenAt[size_t(at)] = {&r.model, column};
        }
        const size_t cell = size_t(lastDay * width + column);
        sums[cell] += barFinite(r.tokens);
        used[cell] = 1;
    }
    QList<QHash<QString, double>> out(days.size());
    for (qsizetype d = 0; d < days.size(); ++d)
        for (qsizetype c = 0; c < width; ++c)
            if (used[size_t(d * width + c)]) out[d].insert(columns[c], sums[size_t(d * width + c)]);
    return out;
}

int StackedBars::labelStep(qsizetype n) {
    return n <= 10 ? 1 : n <= 31 ? 5 : 14;
}

bool StackedBars::labelled(qsizetype i, qsizetype n) {
    const int s = labelStep(n);
    // Compares remainders so that the labels line up with the last day: for 30 days the step is 5
    // and 29 % 5 = 4, which labels days 4, 9, 14, 19, 24 and 29.
    return i == n - 1 || i % s == (n - 1) % s;
}

StackedBars::StackedBars(QStringList days, const QList<UsageReport::Day>& rows, QStringList names, ColorOf colorOf,
                         QWidget* parent)
    : QWidget(parent), days_(std::move(days)), colorOf_(std::move(colorOf)) {
    // The rest is taken out wherever it stood and put at the end, so it is stacked on top and
    // listed last in the tooltip.
    order_ = names;
    order_.removeAll(kOtherModel);
    order_.append(kOtherModel);
    amounts_ = amounts(days_, rows, names);
    double largest = 0;
    for (const auto& day : amounts_) {
        double t = 0;
        for (double v : day) t += v;
        totals_.append(t);
        largest = std::max(largest, t);
    }
    // Written as a negation so that a NaN would also count as empty, and not only zero.
    empty_ = days_.isEmpty() || !(largest > 0);
    top_ = niceMax(largest);
    setAccessibleName(L("Tokens by day"));
    A11y::mark(this, QAccessible::Chart);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    if (empty_) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(new EmptyLine(L("No requests yet"), this));
    } else {
        // Without tracking, Qt reports moves only while a button is held down.
        setMouseTracking(true);
    }
}

int StackedBars::heightForWidth(int w) const {
    // The layout exists only in the empty state, so this test has to come before it is used.
    if (empty_) return layout()->heightForWidth(w);
    // A third of the width but at least 180: 900 gives 300, while 540 gives 180.
    return int(std::max<qreal>(w / 3.0, kMinHeight));
}

QSize StackedBars::sizeHint() const {
    return QSize(540, heightForWidth(540));
}

qreal StackedBars::plotLeft() const {
    // The plot starts after the widest axis label, which grows with the top
    // figure ("1000000M" for a trillion tokens).
    const QFontMetricsF fm(Font::inter(kAxisFont));
    qreal widest = 0;
    // These are the same three fractions that paintEvent labels. A widest label of 40 moves the
    // plot to 48; one of 30 leaves it at 44.
    for (qreal f : {0.0, 0.5, 1.0}) widest = std::max(widest, fm.horizontalAdvance(Fmt::tok(f * top_)));
    return std::max(kLeft, std::ceil(widest) + kLabelGap);
}

qreal StackedBars::slot() const {
    // Not positive when the widget is no wider than the left margin; hoveredDay checks for that
    // before dividing.
    return days_.isEmpty() ? 0 : (width() - plotLeft()) / days_.size();
}

qreal StackedBars::barWidth() const {
    // A bar takes 62% of its slot, from 3 to 28 px: a slot of 20 gives 12.4, one of 60 gives 28.
    // The lower bound is applied last, so very narrow slots can have bars that overlap.
    return std::max<qreal>(std::min<qreal>(slot() * 0.62, 28), 3);
}

// The day must be a valid index, as the lists are indexed unchecked. Models without a positive
// amount are skipped, and the total is added from two models up, since with one it would repeat
// that model's figure.
QList<TipLine> StackedBars::dayLines(int day) const {
    QList<TipLine> lines{TipLine::head(shortDate(days_[day]))};
    int present = 0;
    for (const QString& m : order_) {
        const double v = amounts_[day].value(m, 0);
        if (!(v > 0)) continue;
        ++present;
        lines.append(TipLine::row(colorOf_(m)(), m == kOtherModel ? L("Other") : m, Fmt::tok(v)));
    }
    if (present == 0) lines.append(TipLine::note(L("No requests")));
    if (present >= 2) lines.append(TipLine::row(std::nullopt, L("Total"), Fmt::tok(totals_[day])));
    return lines;
}

QString StackedBars::readerRowText(int i) const {
    return i >= 0 && i < days_.size() && i < amounts_.size() ? Tip::spoken(dayLines(i)) : QString();
}

QRect StackedBars::readerRowRect(int i) const {
    return QRectF(plotLeft() + i * slot(), 0, slot(), height()).toAlignedRect();
}

std::optional<int> StackedBars::hoveredDay() const {
    if (!point_ || days_.isEmpty()) return std::nullopt;
    const qreal s = slot();
    // With the plot at 44 and slots of 20, x = 95 gives 51 / 20 = 2.55, so day 2. The clamp gives
    // the first day to a pointer over the axis labels, and it runs before the conversion to int.
    const double raw = s > 0 ? std::trunc((point_->x() - plotLeft()) / s) : 0;
    return int(std::clamp<double>(raw, 0, days_.size() - 1));
}

void StackedBars::setPoint(std::optional<QPointF> p) {
    // Stored first because hoveredDay reads it; a day coming back therefore means that p holds a
    // value.
    point_ = p;
    if (const std::optional<int> day = hoveredDay()) {
        TipLayer::show(this, *p, QSizeF(size()), dayLines(*day));
    } else {
        TipLayer::hide(this);
    }
    update();
}

void StackedBars::mouseMoveEvent(QMouseEvent* e) {
    if (!empty_) setPoint(e->position());
}
void StackedBars::leaveEvent(QEvent*) {
    if (!empty_) setPoint(std::nullopt);
}
void StackedBars::hideEvent(QHideEvent*) {
    // Cleared so that the chart does not come back with a guide and faded days from an old pointer
    // position.
    point_.reset();
    TipLayer::hide(this);
}

void StackedBars::paintEvent(QPaintEvent*) {
    if (empty_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal W = width(), H = height();
    const qreal plot = H - kTop - kBottom, base = H - kBottom;
    const QFont lf = Font::inter(kAxisFont);
    const QFontMetricsF lfm(lf);
    const qreal left = plotLeft();
    p.setFont(lf);
    for (qreal f : {0.0, 0.5, 1.0}) {
        const qreal y = (1 - f) * plot + kTop;
        QPen pen(T::fg(f == 0 ? 0.18 : 0.07), 1);
        // Qt's default square cap would lengthen each dash and eat into the gaps.
        pen.setCapStyle(Qt::FlatCap);
        if (f != 0) pen.setDashPattern({3, 4});
        p.setPen(pen);
        p.drawLine(QPointF(left, y), QPointF(W, y));
        const QString t = Fmt::tok(f * top_);
        p.setPen(T::fg(0.45));
        DrawnText::at(p, QPointF(left - kLabelGap - lfm.horizontalAdvance(t), y + (lfm.ascent() - lfm.descent()) / 2),
                      t);
    }
    const qsizetype n = days_.size();
    const qreal s = slot(), bw = barWidth();
    const std::optional<int> hot = hoveredDay();
    for (qsizetype i = 0; i < n; ++i) {
        const qreal x = left + i * s + (s - bw) / 2;
        // Drawn before the bar, which then covers the guide's lower part.
        if (hot && *hot == i) {
            QPen guide(T::fg(0.14), 1);
            guide.setDashPattern({2, 3});
            p.setPen(guide);
            p.drawLine(QPointF(x + bw / 2, kTop), QPointF(x + bw / 2, base));
        }
        p.setPen(Qt::NoPen);
        // A day without tokens gets a faint 2 px stub, so its place stays visible.
        if (!(totals_[i] > 0)) {
            p.setBrush(T::fg(0.1));
            p.drawRoundedRect(QRectF(x, base - 2, bw, 2), 1, 1);
        } else {
            // Collected first because the drawing needs to know which segment is the topmost; that
            // one gets the larger corner radius.
            QStringList present;
            for (const QString& m : order_)
                if (amounts_[i].value(m, 0) > 0) present.append(m);
            qreal segTop = base;
            const qreal opacity = !hot || *hot == i ? 1 : 0.55;
            for (qsizetype k = 0; k < present.size(); ++k) {
                const double v = amounts_[i].value(present[k]);
                // With a plot of 148 and an axis top of 1000, 250 tokens make 37 px. Tiny amounts
                // are raised to 1.5 px to stay visible, so a stack can stand slightly taller than
                // its total.
                const qreal h = std::max<qreal>(std::min<qreal>(v / top_ * plot, plot), 1.5);
                segTop -= h;
                p.setBrush(colorOf_(present[k])(opacity));
                if (k == present.size() - 1) {
                    const qreal r = std::min<qreal>(bw / 2, 4);
                    p.drawRoundedRect(QRectF(x, segTop, bw, std::max<qreal>(h, 0.5)), r, r);
                } else {
                    // Starts 1 px lower than its share, which leaves a thin gap under the segment
                    // above.
                    p.drawRoundedRect(QRectF(x, segTop + 1, bw, std::max<qreal>(h - 1, 0.5)), 1, 1);
                }
            }
        }
    }
    // Date labels, counted back from the last day. A card too narrow for
    // them all labels fewer days, at a longer regular step, rather than
    // leave one out where it would run into the next; one that still does is
    // noted as left out.
    p.setPen(T::fg(0.45));
    drawDateLabels(p, days_, lfm, W, H - 6 - lfm.descent(), labelStep(n), [&](qsizetype i, qreal tw) {
        const qreal x = left + i * s + (s - bw) / 2;
        // Labels are centred under their bars, except the last, which ends at its bar's right edge
        // so as not to run out of the widget.
        return i == n - 1 ? x + bw - tw : x + bw / 2 - tw / 2;
    });
}

}  // namespace tavlen
