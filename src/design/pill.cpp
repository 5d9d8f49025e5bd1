#include "design/pill.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "design/card_shadow.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/logos.h"
#include "design/t.h"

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
    setAccessibleName(title_);
    updateGeometry();
    update();
}
void Pill::setCount(std::optional<int> c) {
    count_ = c;
    updateGeometry();
    update();
}
void Pill::setActive(bool on) {
    if (on == active_) return;
    active_ = on;
    activeAnim_.to(on ? 1 : 0, kActiveDuration, Curve::exit());
}
void Pill::setGrow(bool on) {
    grow_ = on;
    setSizePolicy(on ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    updateGeometry();
}

QString Pill::countText() const {
    return count_ ? QString::number(*count_) : QString();
}

QColor Pill::contentColor() const {
    const QColor inactive = mix(T::fg(kRestContent), T::fg(), hover());
    return mix(inactive, T::bg(), activeAnim_.value());
}

QColor Pill::fillColor() const {
    const QColor tint = kTint(kRestTint + (kHoverTint - kRestTint) * hover());
    return mix(tint, T::fg(), activeAnim_.value());
}

QColor Pill::countColor() const {
    return mix(T::muted(), T::bg(kActiveCountOpacity), activeAnim_.value());
}

// Digits of equal width: each one is centred in a cell as wide as the widest.
qreal Pill::countWidth() const {
    if (!count_) return 0;
    const QFontMetricsF fm(Font::inter(kCountFont));
    qreal cell = 0;
    for (char c = '0'; c <= '9'; ++c) cell = qMax(cell, fm.horizontalAdvance(QLatin1Char(c)));
    qreal w = 0;
    for (QChar ch : countText()) w += ch.isDigit() ? cell : fm.horizontalAdvance(ch);
    return w;
}

qreal Pill::fixedWidth() const {
    qreal w = 2 * kPadX;
    if (provider_) w += kLogo + kGap;
    if (icon_) w += kIcon + kGap;
    if (count_) w += kGap + countWidth();
    return w;
}

QSize Pill::sizeHint() const {
    const QFontMetricsF fm(Font::inter(kFont, QFont::Medium));
    return QSize(int(std::ceil(fixedWidth() + fm.horizontalAdvance(title_))), int(kHeight));
}
QSize Pill::minimumSizeHint() const {
    return QSize(int(std::ceil(fixedWidth())), int(kHeight));
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box(0, (height() - kHeight) / 2, width(), kHeight);
    applyPress(p, box);
    const qreal a = activeAnim_.value();
    const qreal r = kHeight / 2;
    if (a > 0) CardShadow::paint(p, box, r, QColor::fromRgbF(0, 0, 0, float(kShadowOpacity * a)), 1, {0, 1});
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor());
    p.drawRoundedRect(box, r, r);

    const QColor fg = contentColor();
    const QFont font = Font::inter(kFont, QFont::Medium);
    const QFontMetricsF fm(font);
    const qreal room = qMax<qreal>(0, box.width() - fixedWidth());
    const qreal tw = qMin(room, fm.horizontalAdvance(title_));
    const qreal total = fixedWidth() - 2 * kPadX + tw;
    qreal x = box.left() + (box.width() - total) / 2;
    const qreal cy = box.center().y();
    if (provider_) {
        const QRectF lr(x, cy - kLogo / 2, kLogo, kLogo);
        Logos::paintProvider(p, lr, *provider_, fg);
        x += kLogo + kGap;
    }
    if (icon_) {
        Icon::paint(p, QRectF(x, cy - kIcon / 2, kIcon, kIcon), *icon_, PhWeight::regular, fg);
        x += kIcon + kGap;
    }
    p.setFont(font);
    p.setPen(fg);
    // A pill's title may end in an ellipsis when the pill is offered too little.
    DrawnText::line(p, QRectF(x, box.top(), tw, kHeight), Qt::AlignLeft, title_, TextFit::elide);
    x += tw;
    if (count_) {
        x += kGap;
        const QFont cf = Font::inter(kCountFont);
        const QFontMetricsF cm(cf);
        qreal cell = 0;
        for (char c = '0'; c <= '9'; ++c) cell = qMax(cell, cm.horizontalAdvance(QLatin1Char(c)));
        p.setFont(cf);
        p.setPen(countColor());
        for (QChar ch : countText()) {
            const qreal w = ch.isDigit() ? cell : cm.horizontalAdvance(ch);
            DrawnText::line(p, QRectF(x, box.top(), w, kHeight), Qt::AlignCenter, QString(ch));
            x += w;
        }
    }
}

QPainterPath Pill::focusRingPath() const {
    const QRectF box = QRectF(0, (height() - kHeight) / 2, width(), kHeight).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    return path;
}

}  // namespace tavlen
