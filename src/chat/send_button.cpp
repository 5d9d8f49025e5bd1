/*
 * Drives a round button with two faces from two flags, running and enabled, with running taking
 * precedence in the label, the painting and the tap. The setters ignore a repeated value;
 * otherwise they store it, let sync() refresh label and cursor, and emit glowChanged. The value of
 * on_ moves between 0 and 1 with the enabled flag and feeds both paintEvent() and glow(), so the
 * face and its glow fade together.
 */
#include "chat/send_button.h"

#include <QLinearGradient>
#include <cmath>
#include <QPainter>
#include <QPainterPath>

#include "design/composer_paint.h"
#include "design/blur.h"
#include "design/icon.h"
#include "design/t.h"
#include "design/theme.h"

namespace tavlen {

SendButton::SendButton(std::function<void()> stop, QWidget* parent)
    : ShellButton(kPressScale, kHoverSeconds, parent), stop_(std::move(stop)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAction([this] { tap(); });
    // glow() reads the animated value, so each step has to be announced, or a listener would keep
    // the strength it read earlier.
    on_.onStep([this] { Q_EMIT glowChanged(); });
    on_.onDone([this] { Q_EMIT glowChanged(); });
    sync();
}

qreal SendButton::diameter() const {
    return ComposerPaint::narrow(this) ? kNarrowDiameter : kWideDiameter;
}

QSize SendButton::sizeHint() const {
    const int d = int(diameter());
    return {d, d};
}

void SendButton::setRunning(bool running) {
    if (running_ == running) return;
    running_ = running;
    sync();
    Q_EMIT glowChanged();
}

void SendButton::setSendEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Runs even while the stop face shows, so the send face later appears at whatever value the
    // fade has reached.
    on_.to(enabled ? 1 : 0, kEnabledSeconds, Curve::easeOut());
    sync();
    Q_EMIT glowChanged();
}

void SendButton::sync() {
    // The stop face is never disabled; the send face only reacts when enabled.
    const QString text = running_ ? QStringLiteral("Остановить") : QStringLiteral("Отправить");
    setAccessibleName(text);
    setToolTip(running_ ? text : QStringLiteral("Отправить (↵)"));
    setCursor(running_ || enabled_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// The rectangle repeats the geometry of the send face in paintEvent(), lift included; change both
// together or the glow drifts off the circle.
std::optional<std::pair<QRectF, qreal>> SendButton::glow() const {
    const qreal on = on_.value();
    if (running_ || on <= 0.001) return std::nullopt;
    const qreal d = diameter();
    const qreal lift = enabled_ ? hover() : 0;
    return std::pair{QRectF((width() - d) / 2, (height() - d) / 2 - lift, d, d), on};
}

void SendButton::tap() {
    if (running_) {
        // Cancels the running answer's task when there is one; the answer
        // then ends by itself and the running flag clears.
        if (stop_) stop_();
        return;
    }
    if (enabled_ && send_) send_();
}

bool SendButton::event(QEvent* e) {
    // The diameter depends on the breakpoint (40 narrow, 36 wide), so the layout must ask for
    // sizeHint() again.
    if (e->type() == Breakpoints::changeEvent()) {
        updateGeometry();
        update();
    }
    return ShellButton::event(e);
}

void SendButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    applyPress(p);
    const qreal d = diameter();
    QRectF circle((width() - d) / 2, (height() - d) / 2, d, d);
    const bool dark = Theme::dark();

    if (running_) {
        p.setPen(Qt::NoPen);
        p.setBrush(T::primary());
        p.drawEllipse(circle);
        const QRectF icon(circle.center().x() - kStopIcon / 2, circle.center().y() - kStopIcon / 2, kStopIcon,
                          kStopIcon);
        Icon::paint(p, icon, Ph::square, PhWeight::fill, T::onPrimary());
        return;
    }

    const qreal on = on_.value();
    const qreal lift = enabled_ ? hover() : 0;
    circle.translate(0, -lift);

    const QColor off = (dark ? QColor(0xF2, 0xF2, 0xF3) : QColor(0x11, 0x11, 0x11));
    QColor offFill = off;
    offFill.setAlphaF(0.08);
    QColor fill = mix(offFill, T::brand(), on);
    // At a hover value of 1 the face sits one pixel higher and the factor is 105, which is 5%
    // lighter.
    if (lift > 0) fill = fill.lighter(100 + int(std::lround(5 * lift)));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(circle);

    // A light rim at the top of the active face, fading to nothing mid-way.
    if (on > 0.001) {
        QLinearGradient g(circle.topLeft(), QPointF(circle.left(), circle.center().y()));
        // Scaled by the fade: fully enabled gives alpha 63, half way gives 31.
        g.setColorAt(0, QColor(255, 255, 255, int(255 * 0.25 * on)));
        g.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QBrush(g), 1));
        // The half-pixel inset keeps the one-pixel stroke inside the filled circle.
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    const QRectF icon(circle.center().x() - kSendIcon / 2, circle.center().y() - kSendIcon / 2, kSendIcon, kSendIcon);
    const QColor iconColor = mix(T::muted(), QColor(Qt::white), on);
    // The colour blends gradually, but the weight is one of two glyph styles, so it switches at
    // the midpoint.
    Icon::paint(p, icon, Ph::arrowUp, on >= 0.5 ? PhWeight::bold : PhWeight::regular, iconColor);
}

}  // namespace tavlen
