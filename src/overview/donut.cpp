/*
 * Draws each model's share of a total as a ring with a legend, and highlights one model at a time
 * from either of them. The hovered model's name is the shared state: changing it starts a width
 * and an opacity animation for each row, and painting reads their current values and picks the
 * text in the hole. Ring position, legend rows and segments are worked out afresh from the rows
 * and the widget's size, so hit tests and painting use the same geometry. Without a positive,
 * finite total the widget only holds an empty-state line and creates no animations.
 */
#include "overview/donut.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

#include "design/a11y.h"
#include "design/drawn_text.h"
#include "design/empty_line.h"
#include "design/fonts.h"
#include "design/tabular_text.h"
#include "overview/usage_aggregation.h"
#include "overview/viz.h"
#include "service/fmt.h"
#include "service/translation.h"

namespace tavlen {

namespace {
constexpr double kHoverDuration = 0.3;
constexpr Color kLegendHot{0x111111, 0xF2F2F3, 0.05, 0.05};
Curve hoverCurve() {
    return Curve::bezier(0.2, 0, 0, 1);
}
}  // namespace

// Gives each model a stretch of the ring in turns, from 0 to 1. Rows of 3 and 1 with total 4
// become 0 to 0.75 and 0.75 to 1. The negated comparison also drops a NaN, so the result can be
// shorter than the rows and its indices need not match theirs.
QList<Donut::Segment> Donut::segments(const QList<Row>& rows, double total) {
    QList<Segment> out;
    double at = 0;
    for (const Row& r : rows) {
        if (!(r.second > 0)) continue;
        const double end = at + r.second / total;
        out.append({r.first, at, end});
        at = end;
    }
    return out;
}

// A small positive share is not rounded down to nothing: 0.5 of 200 is 0.25 percent and reads
// "<1%". A share that showable() turns down becomes a dash.
QString Donut::percent(double v, double total) {
    const double p = v / total * 100;
    if (!showable(p)) return QStringLiteral("—");
    if (p > 0 && p < 1) return QStringLiteral("<1%");
    return QString::number(roundWhole(p)) + QLatin1Char('%');
}

// For display only; hover and colours go by the raw model key.
QString Donut::displayName(const QString& model) {
    if (model == kOtherModel) return L("Other");
    if (model == QLatin1String("sketchworks-free")) return QStringLiteral("Sketchworks");
    return model;
}

QString Donut::helpText(double v) {
    const QString n = std::abs(v) >= 100 ? wholeFigure(v) : Fmt::nf(v, 1);
    return n + QLatin1Char(' ') + L("tokens");
}

Donut::Donut(QList<Row> rows, ColorOf colorOf, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)), colorOf_(std::move(colorOf)) {
    for (const Row& r : rows_) total_ += r.second;
    // The negated comparison makes a NaN total count as empty, and isfinite() catches an infinite
    // one.
    empty_ = rows_.isEmpty() || !(total_ > 0) || !std::isfinite(total_);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Narrow, the legend goes under the ring and the chart grows taller.
    sp.setHeightForWidth(!empty_);
    setSizePolicy(sp);
    setAccessibleName(L("Spend by model"));
    A11y::mark(this, QAccessible::Chart);
    if (!empty_) {
        // Nothing is hovered yet, so this describes the total.
        const auto [figure, line] = holeTexts();
        setAccessibleDescription(figure + QLatin1Char(' ') + line);
    }
    if (empty_) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(new EmptyLine(L("No data"), this));
        return;
    }
    // Without tracking, Qt reports moves only while a button is held down.
    setMouseTracking(true);
    // One pair of animations for each row, at the row's own index and starting at the resting
    // width and full opacity. The hover code relies on these indices matching.
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        width_.push_back(std::make_unique<Anim>(this, kLine));
        opacity_.push_back(std::make_unique<Anim>(this, 1));
    }
}

qreal Donut::rowHeight() const {
    return QFontMetricsF(Font::inter(12.5)).height() + 2 * kRowPadY;
}

qreal Donut::legendHeight() const {
    return rows_.size() * rowHeight() + std::max<qsizetype>(0, rows_.size() - 1) * kRowGap;
}

// The width at which no name needs cutting. The 18 covers the swatch of 10 and a space of 8, and
// the other 8 parts name from percentage; painting uses the same numbers, so both places have to
// change together.
qreal Donut::legendWidth() const {
    const QFont rf = Font::inter(12.5);
    const QFontMetricsF rfm(rf);
    qreal widest = 0;
    for (const Row& r : rows_)
        widest = std::max(widest, rfm.horizontalAdvance(displayName(r.first)) + 8 +
                                      TabularText::width(rf, percent(r.second, total_)));
    return kRowPadX + 18 + widest + kRowPadX;
}

bool Donut::legendBelow(qreal width) const {
    // The names are what tells one model from another: the legend goes
    // under the ring before the room beside it would cut one.
    return width - kRing - kLegendGap < legendWidth();
}

// Below the ring the heights add up; beside it the taller of the two decides. When empty, the base
// class asks the layout.
int Donut::heightForWidth(int width) const {
    if (empty_) return QWidget::heightForWidth(width);
    const qreal h = legendBelow(width) ? kRing + kLegendGap + legendHeight() : std::max(kRing, legendHeight());
    return int(std::ceil(h));
}

// The ring's width is enough because the legend can move under it. The height follows the present
// width, so it grows once the legend does so.
QSize Donut::minimumSizeHint() const {
    if (empty_) return QSize(int(kRing), sizeHint().height());
    return QSize(int(kRing), heightForWidth(std::max(width(), int(kRing))));
}

QSize Donut::sizeHint() const {
    if (empty_) return QSize(300, layout()->sizeHint().height());
    // Exactly wide enough for the legend to stay beside the ring, since legendBelow() moves it
    // only when the room is strictly smaller.
    const int w = int(std::ceil(kRing + kLegendGap + legendWidth()));
    return QSize(w, heightForWidth(w));
}

QString Donut::readerRowText(int i) const {
    if (i < 0 || i >= rows_.size()) return {};
    return displayName(rows_[i].first) + QStringLiteral(": ") + percent(rows_[i].second, total_) +
           QStringLiteral(", ") + helpText(rows_[i].second);
}

// Width of the hole at a distance `far` above or below its centre, as the chord of a circle. With
// an inner radius of 50 and a distance of 30 it is 2 * sqrt(2500 - 900) = 80. The radius allows
// for the thicker hovered stroke, so text does not meet the ring when it swells.
qreal Donut::holeRoom(qreal far) {
    const qreal inner = kRing / 2 - kInset - kLineHot / 2 - kHoleMargin;
    return far >= inner ? 0 : 2 * std::sqrt(inner * inner - far * far);
}

QRectF Donut::ringRect() const {
    if (legendBelow(width())) return QRectF(0, 0, kRing, kRing);
    return QRectF(0, (height() - kRing) / 2, kRing, kRing);
}

QRectF Donut::legendRow(int i) const {
    const bool below = legendBelow(width());
    const qreal top = below ? kRing + kLegendGap : (height() - legendHeight()) / 2;
    const qreal left = below ? 0 : kRing + kLegendGap;
    return QRectF(left, top + i * (rowHeight() + kRowGap), std::max<qreal>(0, width() - left), rowHeight());
}

// Takes a point relative to the ring's top-left corner. Swapping the arguments of atan2 and
// negating dy puts 0 at twelve o'clock and runs clockwise: a point straight right gives 0.25, one
// straight left gives -0.25 and becomes 0.75. The gaps painted between arcs still belong to the
// segment before them, because the test uses the full stretch.
std::optional<QString> Donut::ringHit(QPointF p) const {
    const qreal dx = p.x() - kRing / 2, dy = p.y() - kRing / 2;
    const qreal r = std::sqrt(dx * dx + dy * dy);
    if (r <= kHole || r >= kOuter) return std::nullopt;
    double a = std::atan2(dx, -dy) / (2 * std::numbers::pi);
    if (a < 0) a += 1;
    for (const Segment& s : segments(rows_, total_))
        if (s.from <= a && a < s.to) return s.model;
    return std::nullopt;
}

// A hovered name that matches no row falls through to the total.
std::pair<QString, QString> Donut::holeTexts() const {
    if (hover_)
        for (const Row& r : rows_)
            if (r.first == *hover_) return {percent(r.second, total_), displayName(r.first)};
    return {Fmt::tok(total_), L("Charged")};
}

// The early return keeps repeated mouse moves over one model from restarting its animations. With
// a hover the other rows fade to 0.4; without one they all return to full opacity and resting
// width.
void Donut::setHover(std::optional<QString> model) {
    if (model == hover_) return;
    hover_ = model;
    const QList<Segment> segs = segments(rows_, total_);
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const bool hot = hover_ && *hover_ == rows_[i].first;
        width_[i]->to(hot ? kLineHot : kLine, kHoverDuration, hoverCurve());
        opacity_[i]->to(!hover_ || hot ? 1 : 0.4, kHoverDuration, hoverCurve());
    }
    update();
}

void Donut::mouseMoveEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    const QRectF ring = ringRect();
    // This tests the ring's whole square, so the hole and the corners also come here and clear the
    // hover. Forgetting the legend row makes a later return to that row count as entering it.
    if (ring.contains(p)) {
        legendHot_.reset();
        setHover(ringHit(p - ring.topLeft()));
        return;
    }
    // A legend row takes the hover when entered; leaving clears it only
    // while it still names that row.
    std::optional<int> row;
    for (int i = 0; i < rows_.size(); ++i)
        if (legendRow(i).contains(p)) row = i;
    // Acts only on a change of row. Stepping from a row into the space between rows clears the
    // hover that row had set.
    if (row != legendHot_) {
        if (row)
            setHover(rows_[*row].first);
        else if (legendHot_ && hover_ == rows_[*legendHot_].first)
            setHover(std::nullopt);
        legendHot_ = row;
    } else if (!row && !legendHot_) {
        // Reached away from both ring and legend with no row remembered, as after leaving the ring
        // sideways; it drops the hover the ring had set.
        setHover(std::nullopt);
    }
}

void Donut::leaveEvent(QEvent*) {
    legendHot_.reset();
    setHover(std::nullopt);
}

bool Donut::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip && !empty_) {
        auto* he = static_cast<QHelpEvent*>(e);
        for (int i = 0; i < rows_.size(); ++i)
            if (legendRow(i).contains(he->pos())) {
                // The row's rectangle makes Qt close the tip once the pointer leaves that row.
                QToolTip::showText(he->globalPos(), helpText(rows_[i].second), this, legendRow(i).toRect());
                return true;
            }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QWidget::event(e);
}

void Donut::paintEvent(QPaintEvent*) {
    if (empty_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = ringRect();
    const QRectF circle = ring.adjusted(kInset, kInset, -kInset, -kInset);
    // A faint full circle lies under the arcs and shows through the gaps between them.
    QPen track(T::fg(0.06), kLine);
    track.setCapStyle(Qt::FlatCap);
    p.setPen(track);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle);
    const QList<Segment> segs = segments(rows_, total_);
    // A single segment gets no gap, so one model alone closes the ring.
    const qreal gap = segs.size() >= 2 ? kGapTurn : 0;
    for (const Segment& s : segs) {
        // Segments skip rows without a positive value, so the animation index is looked up by
        // name.
        qsizetype i = 0;
        while (i < rows_.size() && rows_[i].first != s.model) ++i;
        if (i == rows_.size()) continue;
        // A segment shorter than the gap would end before it starts; the minimum arc keeps it
        // visible.
        const double end = std::max(s.to - gap, s.from + kMinArc);
        QPen pen(colorOf_(s.model)(opacity_[i]->value()), width_[i]->value());
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(10);
        p.setPen(pen);
        QPainterPath arc;
        // Qt measures angles counter-clockwise from three o'clock.
        const double startDeg = 90 - s.from * 360, spanDeg = -(end - s.from) * 360;
        // Moving to the start first avoids a line from the path's origin. A segment from 0.25 to
        // 0.5 starts at 0 degrees, three o'clock, and spans -90, which is clockwise.
        arc.arcMoveTo(circle, startDeg);
        arc.arcTo(circle, startDeg, spanDeg);
        p.drawPath(arc);
    }
    const auto [large, small] = holeTexts();
    // The figure in the hole is set smaller before any of it would go; a
    // hovered model's name may be cut.
    const QFont sf = Font::inter(kHoleLine);
    const QFontMetricsF sfm(sf);
    const QFont figureFont = Font::inter(kHoleFigure, QFont::DemiBold);
    const QFontMetricsF lfm(figureFont);
    const qreal block = lfm.height() + 4 + sfm.height();
    const qreal top = ring.center().y() - block / 2;
    const qreal baseline = top + lfm.ascent();
    // The figure's line stands on the same baseline at any size; the hole
    // is narrower towards its top, so the room is taken at the line's edge.
    const auto figureRoom = [&](const QFont& f) {
        const QFontMetricsF m(f);
        return holeRoom(
            std::max(ring.center().y() - (baseline - m.ascent()), baseline + m.descent() - ring.center().y()));
    };
    // Set for the room of the full size, a smaller size has at least as much.
    const QFont lf = TabularText::fitted(figureFont, large, figureRoom(figureFont), kHoleFigureSmallest, kHoleSpacing);
    const qreal room = figureRoom(lf);
    // Text still too wide at its smallest size is centred by the room it is drawn in, not by its
    // full width.
    const qreal lw = std::min(room, TabularText::width(lf, large, kHoleSpacing));
    p.setPen(T::fg());
    TabularText::draw(p, QPointF(ring.center().x() - lw / 2, baseline), lf, large, kHoleSpacing, room);
    p.setFont(sf);
    p.setPen(T::muted());
    const qreal lineTop = top + lfm.height() + 4;
    // This line sits in the lower part of the hole, which narrows downwards, so its bottom edge
    // sets the room.
    const qreal lineRoom = std::min(kHoleLineRoom, holeRoom(lineTop + sfm.height() - ring.center().y()));
    DrawnText::line(p, QRectF(ring.center().x() - lineRoom / 2, lineTop, lineRoom, sfm.height()), Qt::AlignHCenter,
                    small, hover_ ? TextFit::elide : TextFit::whole);

    const QFont rf = Font::inter(12.5);
    const QFontMetricsF rfm(rf);
    for (int i = 0; i < rows_.size(); ++i) {
        const QRectF r = legendRow(i);
        if (hover_ && *hover_ == rows_[i].first) {
            p.setPen(Qt::NoPen);
            p.setBrush(kLegendHot());
            p.drawRoundedRect(r, 6, 6);
        }
        p.setPen(Qt::NoPen);
        // The swatch ignores the animated opacity, so the legend keeps its colours while arcs
        // fade.
        p.setBrush(colorOf_(rows_[i].first)());
        p.drawRoundedRect(QRectF(r.left() + kRowPadX, r.center().y() - 5, 10, 10), 3, 3);
        const QString pct = percent(rows_[i].second, total_);
        const qreal pw = TabularText::width(rf, pct);
        const qreal nameLeft = r.left() + kRowPadX + 18;
        const qreal room = r.right() - kRowPadX - pw - 8 - nameLeft;
        // Centres the text by ascent and descent: with 12 and 4 around a centre of 20 the baseline
        // is 24, and the text spans 12 to 28.
        const qreal base = r.center().y() + (rfm.ascent() - rfm.descent()) / 2;
        p.setFont(rf);
        p.setPen(T::fg());
        DrawnText::at(p, QPointF(nameLeft, base), displayName(rows_[i].first), std::max<qreal>(0, room),
                      TextFit::elide);
        p.setPen(T::muted());
        TabularText::draw(p, QPointF(r.right() - kRowPadX - pw, base), rf, pct);
    }
}

}  // namespace tavlen
