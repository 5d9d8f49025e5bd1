/*
 * Draws a chart's hover card on a transparent widget over the whole window, and the title row of a
 * chart card. A chart hands over its anchor and lines; these are measured, placed in chart
 * coordinates, shifted into window coordinates and stored, and the paint event later draws from
 * that stored state. The charts of a window share one layer, whose owner says which chart's card
 * is up. Measuring and painting step through the lines with the same fonts and gaps, so a change
 * to one has to be made in the other.
 */
#include "overview/chart_tip.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "design/card_shadow.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/tabular_text.h"
#include "design/text_block.h"

namespace tavlen {

namespace {

constexpr qreal kShadowBlur = 10, kShadowDrop = 6, kShadowOpacity = 0.18;
// The shadow reaches this far beyond the card; repaints cover it.
constexpr qreal kShadowReach = 24;

qreal lineHeight(const QFont& f) {
    return QFontMetricsF(f).height();
}

}  // namespace

namespace Tip {

// Joins the lines into one sentence wherever the heading stands in the list. Heading "Mon", row
// "A" with value "5" and note "x" give "Mon: A 5, x". With several headings the last one wins.
QString spoken(const QList<TipLine>& lines) {
    QString head;
    QStringList rest;
    for (const TipLine& l : lines) {
        if (l.kind == TipLine::Kind::head)
            head = l.label;
        else
            rest << (l.value.isEmpty() ? l.label : l.label + QLatin1Char(' ') + l.value);
    }
    const QString body = rest.join(QStringLiteral(", "));
    return head.isEmpty() ? body : head + QStringLiteral(": ") + body;
}

// Takes the widest line and the sum of line heights, then adds the padding. A heading and two rows
// come to the heading's line plus 4, twice the body line plus 4, and 16 of padding. Rounding up
// keeps fractional text widths inside the card.
QSizeF size(const QList<TipLine>& lines) {
    const QFont body = Font::inter(kFont), head = Font::inter(kFont, QFont::Medium);
    const QFontMetricsF fb(body), fh(head);
    qreal w = 0, h = 0;
    for (const TipLine& l : lines) {
        switch (l.kind) {
            case TipLine::Kind::head:
                w = std::max(w, fh.horizontalAdvance(l.label));
                h += lineHeight(head) + kHeadGap;
                break;
            case TipLine::Kind::note:
                w = std::max(w, fb.horizontalAdvance(l.label));
                h += lineHeight(body) + 2 * kRowPadY;
                break;
            case TipLine::Kind::row: {
                qreal rw = fb.horizontalAdvance(l.label) + kValueGap + TabularText::width(body, l.value);
                if (l.color) rw += kSwatch + kRowGap;
                w = std::max(w, rw);
                h += lineHeight(body) + 2 * kRowPadY;
                break;
            }
        }
    }
    return QSizeF(std::max(kMinWidth, std::ceil(w + 2 * kPadX)), std::ceil(h + 2 * kPadY));
}

// Over an area of 400 by 200, an anchor at (300, 10) and a card of 150 by 60 give x = 300 - 12 -
// 150 = 138, and a centre raised from 10 to 36, so y = 6. In an area lower than 72 the lower bound
// falls back to 36, so the two limits cannot cross.
QPointF place(QPointF at, QSizeF area, QSizeF tip) {
    const bool flipped = at.x() > area.width() * 0.5;
    const qreal yc = std::min(std::max(at.y(), kEdge), std::max(area.height() - kEdge, kEdge));
    const qreal x = flipped ? at.x() - kOffset - tip.width() : at.x() + kOffset;
    return QPointF(x, yc - tip.height() / 2);
}

void paint(QPainter& p, QPointF topLeft, const QList<TipLine>& lines) {
    const QSizeF s = size(lines);
    const QRectF card(topLeft, s);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    CardShadow::paint(p, card, kRadius, QColor(0, 0, 0, int(255 * kShadowOpacity)), kShadowBlur,
                      QPointF(0, kShadowDrop));
    // The frosted material of the card is approximated by the card colour
    // laid twice: a translucent base and the card tint over it.
    p.setPen(Qt::NoPen);
    p.setBrush(T::surface2(0.9));
    p.drawRoundedRect(card, kRadius, kRadius);
    p.setBrush(T::card(0.85));
    p.drawRoundedRect(card, kRadius, kRadius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(T::line2(), 1));
    // The half-pixel inset keeps the one-pixel border stroke wholly inside the card's edge.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);

    const QFont body = Font::inter(kFont), head = Font::inter(kFont, QFont::Medium);
    const QFontMetricsF fb(body), fh(head);
    qreal y = card.top() + kPadY;
    const qreal left = card.left() + kPadX, right = card.right() - kPadX;
    for (const TipLine& l : lines) {
        if (l.kind == TipLine::Kind::head) {
            p.setFont(head);
            p.setPen(T::fg());
            DrawnText::at(p, QPointF(left, y + fh.ascent()), l.label);
            y += lineHeight(head) + kHeadGap;
            continue;
        }
        // From here y advances by padding, line and padding, the same sum size() adds for a row or
        // note.
        y += kRowPadY;
        const qreal h = lineHeight(body);
        qreal x = left;
        if (l.color) {
            p.setPen(Qt::NoPen);
            p.setBrush(*l.color);
            p.drawRoundedRect(QRectF(x, y + (h - kSwatch) / 2, kSwatch, kSwatch), 2, 2);
            x += kSwatch + kRowGap;
        }
        p.setFont(body);
        p.setPen(T::muted());
        DrawnText::at(p, QPointF(x, y + fb.ascent()), l.label);
        if (l.kind == TipLine::Kind::row) {
            p.setPen(T::fg());
            // Values end at the right padding. The label gets no width limit because size()
            // already made room for label, gap and value together.
            TabularText::draw(p, QPointF(right - TabularText::width(body, l.value), y + fb.ascent()), body, l.value);
        }
        y += h + kRowPadY;
    }
    p.restore();
}

}  // namespace Tip

// Being a child of the window, the layer is destroyed with it. The object name set here is the one
// of() searches for, and the filter on the window lets the layer follow its size.
TipLayer::TipLayer(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("tavlenTipLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
}

TipLayer* TipLayer::of(const QWidget* chart) {
    if (!chart) return nullptr;
    return chart->window()->findChild<TipLayer*>(QStringLiteral("tavlenTipLayer"), Qt::FindDirectChildrenOnly);
}

// Creates the window's layer on first use and moves the card on later calls. The old card is read
// before position and size are overwritten, so its area can be repainted too. Filters go on only
// when the owner changes; installing one again on the same object does not make it run twice.
void TipLayer::show(QWidget* chart, QPointF at, QSizeF area, const QList<TipLine>& lines) {
    if (!chart) return;
    QWidget* window = chart->window();
    TipLayer* layer = of(chart);
    if (!layer) layer = new TipLayer(window);
    const QRectF before = layer->card();
    const bool was = layer->showing();
    // A scroll that carries the chart away from the pointer takes the card
    // with it: the chart or a frame holding it moving ends the card.
    if (layer->owner_ != chart)
        for (QWidget* a = chart; a && a != window; a = a->parentWidget()) a->installEventFilter(layer);
    layer->owner_ = chart;
    layer->lines_ = lines;
    layer->size_ = Tip::size(lines);
    const QPointF local = Tip::place(at, area, layer->size_);
    // The layer fills the window from its origin, so window coordinates serve directly as the
    // layer's own. Adding the chart's origin turns the chart-relative corner into one of these.
    layer->pos_ = QPointF(chart->mapTo(window, QPoint(0, 0))) + local;
    layer->setGeometry(window->rect());
    // The qualified call is needed because the static show() of this class hides the inherited
    // one.
    layer->QWidget::show();
    layer->raise();
    const qreal m = kShadowReach;
    QRectF dirty = layer->card().adjusted(-m, -m, m, m + kShadowDrop);
    if (was) dirty = dirty.united(before.adjusted(-m, -m, m, m + kShadowDrop));
    // Repaints the old and new cards together, with a margin for the shadow and extra below, where
    // the shadow is shifted down. Otherwise traces of the old card could stay behind.
    layer->update(dirty.toAlignedRect());
}

// A chart cannot take down a card that another chart has since put up. If the owner was destroyed,
// its guarded pointer is null and a call from another chart in the window still clears the lines.
// The card's area is marked for repaint, and with no owner left the paint event draws nothing
// there.
void TipLayer::hide(QWidget* chart) {
    TipLayer* layer = of(chart);
    if (!layer || (layer->owner_ && layer->owner_ != chart)) return;
    const qreal m = kShadowReach;
    layer->update(layer->card().adjusted(-m, -m, m, m + kShadowDrop).toAlignedRect());
    layer->owner_ = nullptr;
    layer->lines_.clear();
}

// Watches without consuming: each event goes on to its receiver. Filters from earlier charts stay
// installed, so a move counts only if the moved widget is the present owner or one of its
// ancestors. Moving the window itself is left out, since the layer travels with it.
bool TipLayer::eventFilter(QObject* o, QEvent* e) {
    if (o == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    if (e->type() == QEvent::Move && owner_ && o->isWidgetType() && o != parentWidget()) {
        for (QWidget* a = owner_; a; a = a->parentWidget())
            if (a == o) {
                hide(owner_);
                break;
            }
    }
    return false;
}

void TipLayer::paintEvent(QPaintEvent*) {
    // The visibility check keeps the card of a hidden chart from being drawn, even if that chart
    // never called hide().
    if (!owner_ || !owner_->isVisible() || lines_.isEmpty()) return;
    QPainter p(this);
    Tip::paint(p, pos_, lines_);
}

// Takes the trailing control as a child, so it is destroyed with this row.
ChartTitle::ChartTitle(const QString& title, QWidget* right, QWidget* parent)
    : QWidget(parent), title_(title), right_(right) {
    setAccessibleName(title);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    if (right_) right_->setParent(this);
}

void ChartTitle::setTitle(const QString& t) {
    title_ = t;
    setAccessibleName(t);
    // A new title may wrap into a different number of lines, so the layout has to ask for the
    // height again.
    updateGeometry();
    update();
}

namespace {
// Measuring and painting both use this font; the letter spacing changes widths, so a plain font
// would wrap elsewhere.
QFont chartTitleFont() {
    QFont f = Font::inter(ChartTitle::kFont, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, ChartTitle::kSpacing);
    return f;
}
}  // namespace

// A row of 300 with a control 80 wide leaves 300 - 80 - 12 = 208 for the title. The floor of 1
// keeps the measuring width positive when the control takes the whole row.
qreal ChartTitle::room(qreal width) const {
    if (right_) width -= right_->sizeHint().width() + kGap;
    return std::max<qreal>(1, width);
}

int ChartTitle::heightForWidth(int width) const {
    // A title longer than its room wraps: the row grows rather than cut it.
    qreal h = TextBlock::measure(title_, chartTitleFont(), room(width), 0);
    if (right_) h = std::max<qreal>(h, right_->sizeHint().height());
    return int(std::ceil(h + kPadBottom));
}

QSize ChartTitle::sizeHint() const {
    const QFontMetricsF fm(chartTitleFont());
    qreal w = fm.horizontalAdvance(title_);
    // The extra 8 is slack: at the hinted width room() gives the title its own width plus at least
    // 8, so rounding does not make it wrap.
    if (right_) w += kGap + 8 + right_->sizeHint().width();
    return QSize(int(std::ceil(w)), heightForWidth(int(std::ceil(w))));
}

QSize ChartTitle::minimumSizeHint() const {
    // Every word of the title stays whole beside the control.
    const qreal word = DrawnText::longestWord(title_, chartTitleFont());
    const int w = int(std::ceil(right_ ? right_->sizeHint().width() + kGap + word : word));
    // The height is taken at the present width once that exceeds the minimum, so a wide row is not
    // held to the height of a title wrapped at its narrowest.
    return QSize(w, heightForWidth(std::max(width(), w)));
}

// Puts the control at the right end, or at 0 when the row is narrower than it. It is centred on
// the first line's height, not the whole wrapped title, which matches the row height used in
// painting.
void ChartTitle::resizeEvent(QResizeEvent*) {
    if (!right_) return;
    const QSize rs = right_->sizeHint();
    const qreal rowH = std::max<qreal>(rs.height(), QFontMetricsF(chartTitleFont()).height());
    right_->setGeometry(std::max(0, width() - rs.width()), int((rowH - rs.height()) / 2), rs.width(), rs.height());
}

void ChartTitle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = chartTitleFont();
    const qreal lineH = QFontMetricsF(f).height();
    const qreal r = room(width());
    const qreal th = TextBlock::measure(title_, f, r, 0);
    // One line stands level with the control beside it; more start at its top.
    const qreal rowH = right_ ? std::max<qreal>(right_->sizeHint().height(), lineH) : lineH;
    // The half pixel is a tolerance for small differences between the measured text height and the
    // font's line height.
    const qreal top = th <= lineH + 0.5 ? (rowH - th) / 2 : 0;
    TextBlock::paint(p, QRectF(0, top, r, th), title_, f, T::fg(), 0, Qt::AlignLeft, false);
}

}  // namespace tavlen
