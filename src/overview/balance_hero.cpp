/*
 * Paints the balance card: a heading beside the top-up button, the figure with its unit, the
 * runway if there is one, and a row of bars at the bottom. The button is a child widget that
 * resizeEvent() places; the rest is painted from the stored values. heightForWidth() and
 * paintEvent() have to use the same margins, gaps and runwayLines() result, or the text would not
 * fit the height asked for. Painting works upwards from the bars, because spare height is shared
 * out between the gaps above them.
 */
#include "overview/balance_hero.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/box_card.h"
#include "design/capsule_button.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/tabular_text.h"
#include "overview/viz.h"
#include "service/fmt.h"
#include "service/translation.h"

namespace tavlen {

namespace {

constexpr qreal kPad = 20;
// The least height of the two flexible gaps, one under the heading and one above the bars.
constexpr qreal kGapMin = 20;
constexpr Color kZeroTint{0x111111, 0xF2F2F3, 0.09, 0.09};

QFont headerFont() {
    QFont f = Font::inter(15, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.15);
    return f;
}

}  // namespace

QList<BalanceHero::Bar> BalanceHero::sparkBars(const QList<double>& spark) {
    // Starting at 1 avoids a division by 0 and keeps tiny figures low: with 0.2 and 0.5 the bars
    // reach a fifth and half of the height, and neither is marked as top.
    double top = 1;
    for (double v : spark)
        if (std::isfinite(v)) top = std::max(top, v);
    QList<Bar> bars;
    for (double v : spark) {
        // A day without a figure keeps its place in the row as a low bar of its own kind.
        if (v == 0 || std::isnan(v)) {
            bars.append({kZeroBar, Bar::Kind::zero});
            continue;
        }
        // Infinities are left out of the scale, so they are set by hand: full height for a
        // positive one, the minimum for a negative one. With figures 50 and 200 the first gets a
        // quarter of kSpark, but no less than kMinBar. Days that tie for the largest figure are
        // all marked as top.
        const double f = std::isfinite(v) ? v / top : (v > 0 ? 1.0 : 0.0);
        bars.append({std::clamp(f * kSpark, kMinBar, kSpark), v == top ? Bar::Kind::top : Bar::Kind::other});
    }
    return bars;
}

QString BalanceHero::figure(double balance) {
    // 12,345,678 gives "12.35M". Smaller balances, and those showable() turns down, are left to
    // Fmt::tok().
    if (showable(balance) && balance >= 1'000'000) return QString::asprintf("%.2fM", balance / 1'000'000);
    return Fmt::tok(balance);
}

namespace {

// The runway's two parts: how many days, and at which pace.
std::optional<QStringList> runwayParts(std::optional<double> runway) {
    // A runway that is no number of days the line can say has no line.
    if (!runway || !showable(*runway)) return std::nullopt;
    // Rounding comes before the text is chosen, so the plural form fits the number shown.
    const qint64 d = roundWhole(*runway);
    return QStringList{QStringLiteral("≈ ") + LN("{n} day|{n} days", d), L("at the current pace")};
}

}  // namespace

std::optional<QString> BalanceHero::runwayText(std::optional<double> runway) {
    if (const auto parts = runwayParts(runway)) return parts->join(QLatin1Char(' '));
    return std::nullopt;
}

// Gives one line when the whole text fits the room, otherwise its two parts, and an empty list
// without a runway. Measuring and painting both pass the width between the card's margins, so they
// agree on the number of lines.
QStringList BalanceHero::runwayLines(qreal room) const {
    const auto parts = runwayParts(runway_);
    if (!parts) return {};
    const QString whole = parts->join(QLatin1Char(' '));
    if (QFontMetricsF(Font::inter(kRunwayFont)).horizontalAdvance(whole) <= room) return {whole};
    return *parts;
}

BalanceHero::BalanceHero(double balance, std::optional<double> runway, QList<double> spark, std::function<void()> topUp,
                         QWidget* parent)
    : QWidget(parent), balance_(balance), runway_(runway), spark_(std::move(spark)) {
    CapsuleButton::Look look;
    look.height = 32;
    look.padX = 14;
    look.gap = 6;
    look.fontSize = 13;
    look.weight = QFont::DemiBold;
    look.text = T::bg;
    look.fill = T::fg;
    look.leading = Ph::plus;
    look.iconSize = 14;
    look.iconWeight = PhWeight::bold;
    topUp_ = new CapsuleButton(L("Top up"), look, std::move(topUp), this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The figure and runway are painted and not held by labels, so assistive tools get them from
    // this name and description.
    setAccessibleName(L("Balance") + QStringLiteral(": ") + figure(balance_) + QLatin1Char(' ') + L("tokens"));
    setAccessibleDescription(runwayText(runway_).value_or(QString()));
}

// The name is set again because it contains the figure. The card's height does not depend on the
// balance, so a repaint is enough and no new layout is requested.
void BalanceHero::setBalance(double balance) {
    balance_ = balance;
    setAccessibleName(L("Balance") + QStringLiteral(": ") + figure(balance_) + QLatin1Char(' ') + L("tokens"));
    update();
}

QSize BalanceHero::sizeHint() const {
    // The height is the one for the card's present width, not for 300, so it can change with a
    // resize, and resizeEvent() announces that.
    return QSize(300, heightForWidth(width()));
}

int BalanceHero::heightForWidth(int width) const {
    const QMargins m = BoxCard::marginsFor(kPad);
    const qreal fig = QFontMetricsF(Font::inter(kFigureFont, QFont::DemiBold)).height();
    // 32 is the height of the heading row and equals the button's height set in the constructor;
    // paintEvent() centres the heading in the same 32.
    qreal h = m.top() + 32 + kGapMin + fig + kGapMin + kSpark + m.bottom();
    if (const QStringList lines = runwayLines(width - m.left() - m.right()); !lines.isEmpty())
        h += 8 + lines.size() * QFontMetricsF(Font::inter(kRunwayFont)).height();
    return int(std::ceil(h));
}

void BalanceHero::resizeEvent(QResizeEvent*) {
    // The runway breaks in two at a narrow width: the card asks for the
    // line it gains.
    if (const int h = heightForWidth(width()); h != shownHint_) {
        // Remembering the height limits layout requests to resizes that change it.
        shownHint_ = h;
        updateGeometry();
    }
    const QMargins m = BoxCard::marginsFor(kPad);
    const QSize s = topUp_->sizeHint();
    topUp_->setGeometry(width() - m.right() - s.width(), m.top(), s.width(), s.height());
}

void BalanceHero::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    BoxCard::paintBox(p, QRectF(rect()));

    const QMargins m = BoxCard::marginsFor(kPad);
    const qreal left = m.left(), right = width() - m.right();
    const QFont hf = headerFont();
    const QFontMetricsF hfm(hf);
    p.setFont(hf);
    p.setPen(T::fg());
    // The heading's room ends 8 before the button, whose width resizeEvent() has set, and never
    // goes below 0.
    DrawnText::at(p, QPointF(left, m.top() + (32 - hfm.height()) / 2 + hfm.ascent()), L("Balance"),
                  std::max<qreal>(0, right - left - topUp_->width() - 8));

    // The sparkline stands on the bottom edge; the figure and runway sit
    // above it, pushed down as the card grows to its row's height.
    const qreal sparkTop = height() - m.bottom() - kSpark;
    const QFont rf = Font::inter(kRunwayFont);
    const QFontMetricsF rfm(rf);
    // The two flexible gaps share what the row's height leaves over.
    const qreal extra = std::max<qreal>(0, height() - heightForWidth(width()));
    // From here y is the lower edge of the next piece up: the runway, or the figure if there is
    // none. With 40 to spare, the gap above the bars grows from 20 to 40 and the other 20 stay
    // under the heading.
    qreal y = sparkTop - kGapMin - extra / 2;
    if (const QStringList run = runwayLines(right - left); !run.isEmpty()) {
        p.setFont(rf);
        p.setPen(T::muted());
        const qreal h = run.size() * rfm.height();
        // A single line is limited to the card's inner width; two lines are set into a box whose
        // lower edge is y.
        if (run.size() == 1)
            DrawnText::at(p, QPointF(left, y - rfm.descent()), run.first(), right - left);
        else
            DrawnText::wrapped(p, QRectF(left, y - h, right - left, h), Qt::AlignLeft | Qt::AlignBottom,
                               run.join(QLatin1Char('\n')));
        // The 8 between figure and runway is the one heightForWidth() adds.
        y -= h + 8;
    }
    const QFont uf = Font::inter(kUnitFont);
    const qreal unitW = QFontMetricsF(uf).horizontalAdvance(L("tokens"));
    const QString fig = figure(balance_);
    // A balance is never cut: a figure too long for the card is set smaller
    // (down to the unit's size) before anything of it would go.
    const qreal room = right - left - 12 - unitW;
    const QFont ff =
        TabularText::fitted(Font::inter(kFigureFont, QFont::DemiBold), fig, room, kUnitFont, kFigureSpacing);
    const QFontMetricsF ffm(ff);
    const qreal base = y - ffm.descent();
    p.setPen(T::fg());
    const qreal drawn = TabularText::draw(p, QPointF(left, base), ff, fig, kFigureSpacing, room);
    p.setFont(uf);
    p.setPen(T::muted());
    // The unit shares the figure's baseline and follows the width actually drawn, 12 after it;
    // room has already set that space aside.
    DrawnText::at(p, QPointF(left + drawn + 12, base), L("tokens"));

    const QList<Bar> bars = sparkBars(spark_);
    // Without bars their strip stays blank, as heightForWidth() counts kSpark in either case.
    if (bars.isEmpty()) return;
    const qreal n = bars.size();
    // The bars share the width left by the gaps between them; when the gaps alone fill the card,
    // the width is 0 and not negative.
    const qreal bw = std::max<qreal>(0, (right - left - (n - 1) * kSparkGap) / n);
    p.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const Bar& b = bars[i];
        const QColor c = b.kind == Bar::Kind::zero  ? kZeroTint()
                         : b.kind == Bar::Kind::top ? Viz::accent()
                                                    : Viz::accent(0.55);
        p.setBrush(c);
        // The radius is held to half the shorter side, so low or thin bars keep properly rounded
        // ends.
        const qreal rad = std::min<qreal>(kSparkRadius, std::min(bw, b.height) / 2);
        p.drawRoundedRect(QRectF(left + i * (bw + kSparkGap), sparkTop + kSpark - b.height, bw, b.height), rad, rad);
    }
}

}  // namespace tavlen
