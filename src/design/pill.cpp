/*
 * Draws a rounded pill holding an optional logo, an optional icon, a title and an optional count,
 * centred as one group. The widget gathers its state into a Look, and paint works from that Look
 * and a box alone, reading no member of the pill. Measuring and painting share fixedWidth, so the
 * width a pill asks for matches what it draws. Hover and the active animation reach the colours as
 * blend factors.
 */
#include "design/pill.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "design/card_shadow.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/logos.h"
#include "design/t.h"
#include "design/tabular_text.h"
#include "design/text_block.h"

namespace tavlen {

namespace {
constexpr Color kTint{0x111111, 0xF2F2F3};
}  // namespace

Pill::Pill(const QString& title, std::optional<int> count, bool active, std::optional<Ph> icon,
           std::optional<QString> provider, bool grow, std::function<void()> action, QWidget* parent)
    : ShellButton(kPressScale, kHoverDuration, parent),
      title_(title),
      count_(count),
      active_(active),
      icon_(icon),
      provider_(std::move(provider)),
      grow_(grow),
      activeAnim_(this, active ? 1 : 0) {
    setAccessibleRole(QAccessible::CheckBox);
    setAccessibleName(title_);
    setAction(std::move(action));
    setFixedHeight(int(kHeight));
    setGrow(grow);
}

void Pill::setTitle(const QString& t) {
    title_ = t;
    // -1 marks the cached width as stale, so the next sizeHint measures the title and count again.
    ideal_ = -1;
    setAccessibleName(title_);
    updateGeometry();
    update();
}
void Pill::setCount(std::optional<int> c) {
    count_ = c;
    ideal_ = -1;
    updateGeometry();
    update();
}
void Pill::setActive(bool on) {
    // Setting the same state again must not restart the animation. The active state changes
    // colours and shadow but not the width, so the layout is left alone.
    if (on == active_) return;
    active_ = on;
    activeAnim_.to(on ? 1 : 0, kActiveDuration, Curve::exit());
}
std::optional<bool> Pill::accessibleChecked() const {
    // Follows the role set at the moment: the constructor starts with a check box, and a pill
    // given the radio button or tab role still reports its state. Other roles have no checked
    // state to report.
    switch (accessibleRole()) {
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::PageTab:
            return active_;
        default:
            return std::nullopt;
    }
}

void Pill::setGrow(bool on) {
    grow_ = on;
    // Maximum holds the pill at its sizeHint but lets it shrink towards minimumSizeHint; Expanding
    // lets it take spare width in the row.
    setSizePolicy(on ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    updateGeometry();
}

QString Pill::countText() const {
    return count_ ? QString::number(*count_) : QString();
}

namespace {
QColor pillContent(qreal hover, qreal active) {
    // Hover is blended first and active on top of it, so a fully active pill shows the background
    // colour whether or not it is hovered.
    const QColor inactive = mix(T::fg(Pill::kRestContent), T::fg(), hover);
    return mix(inactive, T::bg(), active);
}
QColor pillFill(qreal hover, qreal active) {
    // The strength of the tint moves linearly: at hover 0.5 it lies halfway between kRestTint and
    // kHoverTint.
    const QColor tint = kTint(Pill::kRestTint + (Pill::kHoverTint - Pill::kRestTint) * hover);
    return mix(tint, T::fg(), active);
}
QColor pillCount(qreal active) {
    return mix(T::muted(), T::bg(Pill::kActiveCountOpacity), active);
}
QFont pillFont() {
    return Font::inter(Pill::kFont, QFont::Medium);
}
QFont pillCountFont() {
    return Font::inter(Pill::kCountFont);
}
}  // namespace

QColor Pill::contentColor() const {
    return pillContent(hover(), activeAnim_.value());
}

QColor Pill::fillColor() const {
    return pillFill(hover(), activeAnim_.value());
}

QColor Pill::countColor() const {
    return pillCount(activeAnim_.value());
}

// Digits of equal width, so a count that changes does not jitter.
qreal Pill::fixedWidth(std::optional<int> count, bool icon, bool provider) {
    // Sums everything but the title. Each optional part brings one gap, the one between it and its
    // neighbour, so a pill with an icon and a count has two gaps.
    qreal w = 2 * kPadX;
    if (provider) w += kLogo + kGap;
    if (icon) w += kIcon + kGap;
    if (count) w += kGap + TabularText::width(pillCountFont(), QString::number(*count));
    return w;
}

qreal Pill::idealWidth(const QString& title, std::optional<int> count, bool icon, bool provider) {
    return fixedWidth(count, icon, provider) + QFontMetricsF(pillFont()).horizontalAdvance(title);
}

// Rounds up, since cutting a width of 80.2 down to 80 would leave the title short of room.
QSize Pill::sizeHint() const {
    // Rows of pills ask on every pass of their layout; the title is measured
    // once for each change.
    if (ideal_ < 0) ideal_ = int(std::ceil(idealWidth(title_, count_, bool(icon_), bool(provider_))));
    return QSize(ideal_, int(kHeight));
}
QSize Pill::minimumSizeHint() const {
    // The title is left out, so a tight row can squeeze it away while the padding, logo, icon and
    // count keep their room.
    return QSize(int(std::ceil(fixedWidth(count_, bool(icon_), bool(provider_)))), int(kHeight));
}

Pill::Look Pill::look() const {
    return Look{title_, count_, icon_, provider_, hover(), activeAnim_.value(), titleFit_};
}

void Pill::paint(QPainter& p, const QRectF& box, const Look& look, qreal press) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (press != 1) {
        const QPointF c = box.center();
        // Scales about the centre by moving it to the origin and back; scaling alone would also
        // shift the pill towards the painter's origin.
        p.translate(c);
        p.scale(press, press);
        p.translate(-c);
    }
    const qreal a = look.active;
    const qreal r = box.height() / 2;
    // Drawn before the fill, which then covers the part under the pill. Its opacity follows the
    // active animation, so it fades in and out with the colours.
    if (a > 0) CardShadow::paint(p, box, r, QColor::fromRgbF(0, 0, 0, float(kShadowOpacity * a)), 1, {0, 1});
    p.setPen(Qt::NoPen);
    p.setBrush(pillFill(look.hover, a));
    p.drawRoundedRect(box, r, r);

    const QColor fg = pillContent(look.hover, a);
    const QFont font = pillFont();
    const qreal fixed = fixedWidth(look.count, bool(look.icon), bool(look.provider));
    // A box narrower than the fixed parts would otherwise give the title a negative width.
    const qreal room = qMax<qreal>(0, box.width() - fixed);
    const qreal tw = TextBlock::lineWidth(look.title, font, room);
    // The padding is taken out so that the visible content is what gets centred. If kPadX were 10,
    // with a box 120 wide, fixed 60 and a title of 30, total is 70 and the content starts 25 from
    // the left.
    const qreal total = fixed - 2 * kPadX + tw;
    qreal x = box.left() + (box.width() - total) / 2;
    const qreal cy = box.center().y();
    if (look.provider) {
        Logos::paintProvider(p, QRectF(x, cy - kLogo / 2, kLogo, kLogo), *look.provider, fg);
        x += kLogo + kGap;
    }
    if (look.icon) {
        Icon::paint(p, QRectF(x, cy - kIcon / 2, kIcon, kIcon), *look.icon, PhWeight::regular, fg);
        x += kIcon + kGap;
    }
    TextBlock::paint(p, QRectF(x, box.top(), room, box.height()), look.title, font, fg, 0, Qt::AlignLeft, true,
                     look.fit);
    // Moves on by the width of the title as measured, not by its room, so in a wide pill the count
    // stays next to the title.
    x += tw;
    if (look.count) {
        x += kGap;
        const QFont cf = pillCountFont();
        const QFontMetricsF cm(cf);
        p.setPen(pillCount(a));
        // The point is on the baseline: half the line height up from the centre, then the ascent
        // down. With a height of 16 and an ascent of 12 that is 4 below the centre.
        TabularText::draw(p, QPointF(x, cy - cm.height() / 2 + cm.ascent()), cf, QString::number(*look.count));
    }
    p.restore();
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Should the widget be given another height, the pill keeps kHeight and sits in the middle;
    // focusRingPath computes the same box and must change with it.
    paint(p, QRectF(0, (height() - kHeight) / 2, width(), kHeight), look(), pressNow());
}

void Pill::setTitleFit(TextFit fit) {
    if (titleFit_ == fit) return;
    titleFit_ = fit;
    // The fit affects drawing only and plays no part in sizeHint, so a repaint is enough.
    update();
}

QPainterPath Pill::focusRingPath() const {
    // Drawn in by one pixel on each side, which leaves a line centred on the path some room before
    // the widget's edge.
    const QRectF box = QRectF(0, (height() - kHeight) / 2, width(), kHeight).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    return path;
}

}  // namespace tavlen
