#include "overview/kpi.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "design/a11y.h"
#include "design/box_card.h"
#include "design/breakpoints.h"
#include "design/capsule_button.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/tabular_text.h"
#include "design/text_block.h"
#include "overview/viz.h"
#include "service/translation.h"

namespace tavlen {

namespace {

constexpr Color kBadgeTint{0x111111, 0xF2F2F3, 0.06, 0.06};
constexpr Color kButtonTint{0x111111, 0xF2F2F3, 0.03, 0.03};

QFont valueFont() {
    QFont f = Font::inter(Kpi::kValueFont, QFont::DemiBold);
    return f;
}
constexpr qreal kValueSpacing = -0.8;

QFont deltaFont(bool medium) {
    return Font::inter(Kpi::kDeltaFont, medium ? QFont::Medium : QFont::Normal);
}

// Lays out the comparison's words after its change, which takes `indent` of
// a line `full` wide: beside the change as far as they go, the rest wrapped
// below at the whole width; all of them below where not even the first word
// fits beside it. Returns the lines the comparison takes, the change's
// included.
int layOutRest(QTextLayout& layout, qreal indent, qreal full, qreal lineH) {
    const QString first = layout.text().section(QLatin1Char(' '), 0, 0);
    const bool beside = DrawnText::longestWord(first, layout.font()) <= full - indent;
    DrawnText::breakLines(layout, {.width = full, .firstIndent = beside ? indent : 0, .lineHeight = lineH});
    // Not beside the change: all of them on the lines below it.
    layout.setPosition(QPointF(0, beside ? 0 : lineH));
    return std::max(layout.lineCount() + (beside ? 0 : 1), 1);
}

QFont kpiTitleFont() {
    QFont f = Font::inter(Kpi::kTitleFont, QFont::Medium);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.15);
    return f;
}

}  // namespace

void paintTileBadge(QPainter& p, const QRectF& box, Ph icon) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kBadgeTint());
    p.drawEllipse(box);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(T::line(), 1));
    p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    const QPointF c = box.center();
    Icon::paint(p, QRectF(c.x() - 8, c.y() - 8, 16, 16), icon, PhWeight::regular, T::fg());
    p.restore();
}

Kpi::Delta Kpi::delta(double now, std::optional<double> before) {
    Delta d;
    if (!before) {
        d.change = QStringLiteral(" ");
        return d;
    }
    const double b = *before;
    // A change that cannot be told (a figure that is not finite, or beyond
    // what the line can hold) is a dash, neither up nor down.
    if (!showable(now) || !showable(b)) {
        d.change = QStringLiteral("—");
        return d;
    }
    if (b == 0) {
        d.change = now > 0 ? L("new in this period") : L("no activity");
        return d;
    }
    const double pct = (now - b) / b * 100;
    if (!showable(pct)) {
        d.change = QStringLiteral("—");
        return d;
    }
    QString magnitude;
    if (std::abs(pct) >= 100)
        magnitude = QString::number(roundWhole(pct));
    else
        magnitude = QString::asprintf("%.1f", pct);
    magnitude.remove(QLatin1Char('-'));
    const bool up = !(pct < 0);
    d.change = (up ? QStringLiteral("▲ +") : QStringLiteral("▼ ")) + magnitude + QLatin1Char('%');
    d.color = up ? T::success : T::danger;
    d.medium = true;
    d.rest = QLatin1Char(' ') + L("vs previous period");
    return d;
}

Kpi::Kpi(Ph icon, const QString& title, const QString& value, std::optional<QString> unit, double now,
         std::optional<double> before, std::function<void()> viewAll, QWidget* parent)
    : QWidget(parent), icon_(icon), title_(title), value_(value), unit_(std::move(unit)), delta_(delta(now, before)) {
    CapsuleButton::Look look;
    look.height = 28;
    look.padX = 12;
    look.gap = 4;
    look.fontSize = 12;
    look.text = T::muted;
    look.fill = kButtonTint;
    look.stroke = T::line;
    look.trailing = Ph::arrowRight;
    look.iconSize = 12;
    viewAll_ = new CapsuleButton(L("View all"), look, std::move(viewAll), this);
    // Four alike on the page: each says which figure it opens.
    viewAll_->setAccessibleName(A11y::inRow(L("View all"), title_));
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAccessibleName(title_ + QStringLiteral(": ") + value_ + (unit_ ? QLatin1Char(' ') + *unit_ : QString()));
    // The comparison is read after the figure, as it is seen under it.
    setAccessibleDescription((delta_.change + delta_.rest).trimmed());
    setWidth(Breakpoints::of(this).width);
}

void Kpi::setWidth(qreal windowWidth) {
    padding_ = windowWidth < Breakpoints::narrow ? 16 : 20;
    wideWindow_ = windowWidth >= Breakpoints::narrow;
    viewAll_->setVisible(wideWindow_);
    updateGeometry();
    resizeEvent(nullptr);
    update();
}

qreal Kpi::titleRoom(qreal width) const {
    const QMargins m = BoxCard::marginsFor(padding_);
    qreal room = width - m.left() - m.right() - kBadge - kHeadGap;
    if (!viewAll_->isHidden()) room -= viewAll_->sizeHint().width() + 4;
    return std::max<qreal>(1, room);
}

bool Kpi::titleFits(qreal tileWidth) const {
    const QMargins m = BoxCard::marginsFor(padding_);
    return DrawnText::longestWord(title_, kpiTitleFont()) <= tileWidth - m.left() - m.right() - kBadge - kHeadGap;
}

qreal Kpi::headHeight(qreal width) const {
    // A title longer than its room wraps beside the badge.
    return std::max(kBadge, TextBlock::measure(title_, kpiTitleFont(), titleRoom(width), 0));
}

int Kpi::deltaLines(qreal width) const {
    if (delta_.rest.trimmed().isEmpty()) return 1;
    const QMargins m = BoxCard::marginsFor(padding_);
    QTextLayout layout(delta_.rest.trimmed(), Font::inter(kDeltaFont));
    return layOutRest(layout, restIndent(), width - m.left() - m.right(), QFontMetricsF(layout.font()).height());
}

qreal Kpi::restIndent() const {
    const QFont rf = Font::inter(kDeltaFont);
    return TabularText::width(deltaFont(delta_.medium), delta_.change) +
           QFontMetricsF(rf).horizontalAdvance(QLatin1Char(' '));
}

int Kpi::heightForWidth(int w) const {
    const QMargins m = BoxCard::marginsFor(padding_);
    const qreal value = QFontMetricsF(valueFont()).height();
    // The comparison takes a line more for each its words wrap onto.
    const qreal deltaH = deltaLines(w) * QFontMetricsF(Font::inter(kDeltaFont)).height();
    return int(std::ceil(m.top() + headHeight(w) + padding_ + value + kDeltaPad + deltaH + m.bottom()));
}

QSize Kpi::sizeHint() const {
    return QSize(240, heightForWidth(240));
}

QSize Kpi::minimumSizeHint() const {
    return QSize(0, heightForWidth(std::max(width(), 1)));
}

void Kpi::resizeEvent(QResizeEvent*) {
    // Beside the button the title must still keep each word whole; where it
    // cannot, the tile shows the title without the button.
    if (wideWindow_) {
        const QMargins m0 = BoxCard::marginsFor(padding_);
        const qreal room = width() - m0.left() - m0.right() - kBadge - kHeadGap - viewAll_->sizeHint().width() - 4;
        const bool fits = DrawnText::longestWord(title_, kpiTitleFont()) <= room;
        if (viewAll_->isHidden() == fits) {
            viewAll_->setVisible(fits);
            updateGeometry();
        }
    }
    const QMargins m = BoxCard::marginsFor(padding_);
    const QSize s = viewAll_->sizeHint();
    viewAll_->setGeometry(width() - m.right() - s.width(), int(m.top() + (kBadge - s.height()) / 2), s.width(),
                          s.height());
}

void Kpi::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    BoxCard::paintBox(p, QRectF(rect()));

    const QMargins m = BoxCard::marginsFor(padding_);
    const qreal left = m.left(), right = width() - m.right();
    qreal y = m.top();
    paintTileBadge(p, QRectF(left, y, kBadge, kBadge), icon_);
    const QFont tf = kpiTitleFont();
    const qreal room = titleRoom(width());
    const qreal th = TextBlock::measure(title_, tf, room, 0);
    // One line stands level with the badge; two start at its top.
    const qreal ty = th <= kBadge ? y + (kBadge - th) / 2 : y;
    TextBlock::paint(p, QRectF(left + kBadge + kHeadGap, ty, room, th), title_, tf, T::fg(), 0, Qt::AlignLeft, false);
    y += headHeight(width()) + padding_;

    const QFont uf = Font::inter(kUnitFont);
    const qreal unitW = unit_ ? QFontMetricsF(uf).horizontalAdvance(*unit_) + 6 : 0;
    // A figure too long for the tile (a huge amount) is set smaller, down
    // to its unit's size, before any of it would go.
    const qreal valueRoom = right - left - unitW;
    const QFont vf = TabularText::fitted(valueFont(), value_, valueRoom, kUnitFont, kValueSpacing);
    const qreal baseline = y + QFontMetricsF(valueFont()).ascent();
    p.setPen(T::fg());
    const qreal vw = TabularText::draw(p, QPointF(left, baseline), vf, value_, kValueSpacing, valueRoom);
    if (unit_) {
        p.setFont(uf);
        p.setPen(T::muted());
        DrawnText::at(p, QPointF(left + vw + 6, baseline), *unit_);
    }
    y += QFontMetricsF(valueFont()).height() + kDeltaPad;

    const QFont df = deltaFont(delta_.medium);
    const QFont rf = Font::inter(kDeltaFont);
    const QFontMetricsF rfm(rf);
    const qreal db = y + rfm.ascent();
    p.setPen(delta_.color());
    TabularText::draw(p, QPointF(left, db), df, delta_.change, 0, right - left);
    const QString rest = delta_.rest.trimmed();
    if (!rest.isEmpty()) {
        // The words follow the change and wrap below it where the tile is
        // narrow; the tile is as tall as they need.
        QTextLayout layout(rest, rf);
        layOutRest(layout, restIndent(), right - left, rfm.height());
        p.setPen(T::muted());
        // Noted line by line: the first stands beside the change, not under it.
        layout.draw(&p, QPointF(left, y));
        DrawnText::noteLaidOut(p, layout, QPointF(left, y));
    }
}

}  // namespace tavlen
