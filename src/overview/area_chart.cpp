/*
 * Draws one figure per day as a line over a fading area and shows the figure of the day nearest
 * the pointer. The constructor and setSeries() both end in rebuild(), which works out the empty
 * state and the scale that painting, hovering and the reader rows depend on. The pointer's
 * position is kept rather than its day, so hoveredDay() finds the right day again after a resize.
 * dayAt() undoes xOf(), and the two have to change together.
 */
#include "overview/area_chart.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "design/a11y.h"
#include "design/drawn_text.h"
#include "design/empty_line.h"
#include "design/fonts.h"
#include "design/t.h"
#include "overview/chart_tip.h"
#include "overview/viz.h"
#include "service/translation.h"

namespace tavlen {

namespace {
// Counts NaN and infinities as 0, so that such a figure neither sets the scale nor gives a point
// that cannot be drawn.
qreal areaFinite(double v) {
    return std::isfinite(v) ? v : 0;
}
}  // namespace

AreaChart::AreaChart(QStringList days, QList<double> values, Format fmt, QString label, QWidget* parent)
    : QWidget(parent), days_(std::move(days)) {
    // The empty line is placed by hand: a layout here would decide the
    // chart's height for its parent's layout.
    emptyLine_ = new EmptyLine(L("No requests yet"), this);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setMouseTracking(true);
    A11y::mark(this, QAccessible::Chart);
    // Comes last because rebuild() already uses the empty line made above.
    setSeries(std::move(values), std::move(fmt), std::move(label));
}

QString AreaChart::readerRowText(int i) const {
    // The two lists can differ in length, so the row is checked against both.
    if (i < 0 || i >= days_.size() || i >= values_.size()) return {};
    return Tip::spoken({TipLine::head(shortDate(days_[i])), TipLine::row(std::nullopt, label_, fmt_(values_[i]))});
}

QRect AreaChart::readerRowRect(int i) const {
    // A row covers one step centred on its day's point. A single day has no neighbour to measure
    // the step by and takes the chart's width.
    const qreal step = days_.size() > 1 ? (xOf(1) - xOf(0)) : width();
    return QRectF(xOf(i) - step / 2, 0, step, height()).toAlignedRect();
}

void AreaChart::setSeries(QList<double> values, Format fmt, QString label) {
    values_ = std::move(values);
    fmt_ = std::move(fmt);
    label_ = std::move(label);
    rebuild();
}

void AreaChart::rebuild() {
    double largest = 0;
    bool any = false;
    for (double v : values_) {
        if (v > 0) any = true;
        largest = std::max(largest, areaFinite(v));
    }
    // A series with no figure above 0 counts as empty, and so does one whose length differs from
    // the days. A chart that is not empty therefore has at least one value, and each value has its
    // day.
    empty_ = !any || days_.size() != values_.size();
    max_ = niceMax(largest);
    emptyLine_->setVisible(empty_);
    setAccessibleName(label_);
    PaintedRows::rowsChanged(this);
    updateGeometry();
    // With the pointer still over the chart, the tooltip is filled from the new series, or hidden
    // if the chart has become empty.
    if (point_) setPoint(point_);
    update();
}

int AreaChart::labelStep(qsizetype n) {
    return n < 11 ? 1 : n < 32 ? 5 : 14;
}

int AreaChart::heightForWidth(int w) const {
    if (empty_) return emptyLine_->heightForWidth(w);
    // A width of 720 gives a height of 200; below a width of 576 the minimum of 160 applies.
    return int(std::max<qreal>(w / kAspect, kMinHeight));
}

QSize AreaChart::sizeHint() const {
    return QSize(560, heightForWidth(560));
}

qreal AreaChart::plotLeft() const {
    // The plot starts after the widest axis label, which grows with the top
    // figure ("10000000M" for ten quadrillion tokens).
    const QFontMetricsF fm(Font::inter(kAxisFont));
    qreal widest = 0;
    for (qreal f : {0.0, 0.5, 1.0}) widest = std::max(widest, fm.horizontalAdvance(fmt_(f * max_)));
    // Short labels leave the plot at kLeft, so it does not shift between them; a label 40.2 wide
    // moves it to 41 + 8 = 49.
    return std::max(kLeft, std::ceil(widest) + kLabelGap);
}

qreal AreaChart::xOf(int i) const {
    const qsizetype n = values_.size();
    const qreal left = plotLeft();
    // One day has no step to divide by and stands in the middle of the plot. Otherwise, at a width
    // of 560 with the plot starting at 44, q is 508, and five days stand 127 apart from 48 to 556.
    if (n == 1) return left + (width() - left) * 0.5;
    const qreal q = width() - left - kRight;
    return left + i * q / (n - 1) + kInset;
}

int AreaChart::dayAt(qreal x) const {
    const qsizetype n = values_.size();
    if (n <= 1) return 0;
    const qreal left = plotLeft();
    const qreal q = width() - left - kRight;
    // A chart too narrow for a plot has no day under the pointer but the first.
    if (!(q > 0)) return 0;
    // Solves xOf() for the day and rounds to the nearest. In a chart 560 wide with five days from
    // 48 to 556, x = 200 gives 1.2 and so day 1. Positions over the axis labels or past the last
    // point are clamped to the first or last day.
    const double k = std::round((x - left - kInset) / q * (n - 1));
    return int(std::clamp<double>(k, 0, n - 1));
}

std::optional<int> AreaChart::hoveredDay() const {
    if (!point_ || empty_) return std::nullopt;
    return dayAt(point_->x());
}

void AreaChart::setPoint(std::optional<QPointF> p) {
    point_ = p;
    if (const std::optional<int> i = hoveredDay()) {
        TipLayer::show(
            this, *p, QSizeF(size()),
            {TipLine::head(shortDate(days_.value(*i))), TipLine::row(std::nullopt, label_, fmt_(values_[*i]))});
    } else {
        TipLayer::hide(this);
    }
    update();
}

void AreaChart::resizeEvent(QResizeEvent*) {
    emptyLine_->setGeometry(rect());
}

void AreaChart::mouseMoveEvent(QMouseEvent* e) {
    // An empty chart does not record the pointer, so a series that fills it later shows no tooltip
    // until the pointer moves.
    if (!empty_) setPoint(e->position());
}
void AreaChart::leaveEvent(QEvent*) {
    setPoint(std::nullopt);
}
void AreaChart::hideEvent(QHideEvent*) {
    // Forgetting the pointer keeps an old guide and dot from being painted when the chart is shown
    // again.
    point_.reset();
    TipLayer::hide(this);
}

void AreaChart::paintEvent(QPaintEvent*) {
    // The empty line is a child widget that paints itself. The code below reads values_[0] and
    // needs a chart that is not empty.
    if (empty_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal W = width(), H = height();
    const qreal P = H - kBottom - kTop, base = kTop + P;
    // At a height of 200, P is 166 and the baseline lies at 176, so half the maximum lands at 93.
    // Negative figures fall below the baseline, by one plot height at most.
    auto yOf = [&](double v) { return kTop + P * (1 - std::clamp<double>(areaFinite(v) / max_, -1, 1)); };
    const QFont lf = Font::inter(kAxisFont);
    const QFontMetricsF lfm(lf);
    const qreal left = plotLeft();
    p.setFont(lf);
    for (qreal f : {0.0, 0.5, 1.0}) {
        const qreal y = kTop + P * (1 - f);
        QPen pen(T::fg(f == 0 ? 0.18 : 0.07), 1);
        pen.setCapStyle(Qt::FlatCap);
        if (f != 0) pen.setDashPattern({3, 4});
        p.setPen(pen);
        p.drawLine(QPointF(left, y), QPointF(W, y));
        const QString t = fmt_(f * max_);
        p.setPen(T::fg(0.45));
        // The label ends kLabelGap before the plot. Half the difference of ascent and descent puts
        // the middle of the text on the gridline.
        DrawnText::at(p, QPointF(left - kLabelGap - lfm.horizontalAdvance(t), y + (lfm.ascent() - lfm.descent()) / 2),
                      t);
    }
    const qsizetype n = values_.size();
    QPainterPath line;
    line.moveTo(xOf(0), yOf(values_[0]));
    for (qsizetype i = 1; i < n; ++i) line.lineTo(xOf(int(i)), yOf(values_[i]));
    // The area is a copy, so the edges that close it are not stroked along with the line.
    QPainterPath area = line;
    area.lineTo(xOf(int(n - 1)), base);
    area.lineTo(xOf(0), base);
    area.closeSubpath();
    area.setFillRule(Qt::WindingFill);
    QLinearGradient g(0, kTop, 0, base);
    g.setColorAt(0, Viz::accent(0.35));
    g.setColorAt(1, Viz::accent(0));
    p.setPen(Qt::NoPen);
    p.fillPath(area, g);
    QPen stroke(Viz::accent(), 2);
    stroke.setCapStyle(Qt::RoundCap);
    stroke.setJoinStyle(Qt::RoundJoin);
    p.strokePath(line, stroke);

    // Date labels, counted back from the last day, kept inside the chart. A
    // chart too narrow for them all labels fewer days, at a longer regular
    // step, rather than leave one out where it would run into the next; one
    // that still does is noted as left out.
    p.setPen(T::fg(0.45));
    // A label is centred on its day unless that would pass the right edge: one 30 wide at x = 556
    // in a chart 560 wide starts at 530 instead of 541.
    drawDateLabels(p, days_, lfm, W, H - 6 - lfm.descent(), labelStep(n),
                   [&](qsizetype i, qreal tw) { return std::min(xOf(int(i)) - tw / 2, W - tw); });
    if (const std::optional<int> i = hoveredDay()) {
        const qreal x = xOf(*i);
        p.setPen(QPen(T::fg(0.25), 1));
        p.drawLine(QPointF(x, kTop), QPointF(x, base));
        const QRectF dot(x - 4.5, yOf(values_[*i]) - 4.5, 9, 9);
        p.setPen(Qt::NoPen);
        p.setBrush(Viz::accent());
        p.drawEllipse(dot);
        // The same circle is outlined in the card's colour, which sets the dot apart from the line
        // beneath it.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(T::card(), 2));
        p.drawEllipse(dot);
    }
}

}  // namespace tavlen
