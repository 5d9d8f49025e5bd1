/*
 * Keeps the state of the transcript's painted buttons and draws them. The host sets `rect`, passes
 * on hover and presses, and calls click() and paint(). A click does its job and then, where there
 * is an acknowledged look, acknowledge() turns it on; the painting code reads that flag until a
 * timer clears it. Hover and acknowledgement changes reach the host through `changed`.
 */
#include "chat/feedback_button.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"

namespace tavlen {

namespace {
// The hover fill of both buttons: the foreground at 6 %.
constexpr Color kHoverFill{0x111111, 0xF2F2F3, 0.06, 0.06};

void fillRounded(QPainter& p, const QRectF& r, qreal radius, const QColor& c) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, c);
}
}  // namespace

FeedbackButton::FeedbackButton(QWidget* host, qreal pressScale) : press_(host, pressScale) {}

FeedbackButton::~FeedbackButton() = default;

bool FeedbackButton::setHover(bool on) {
    // Repeated mouse moves over the same button end here and cause no repaint.
    if (hover_ == on) return false;
    hover_ = on;
    notify();
    return true;
}

void FeedbackButton::acknowledge() {
    ack_ = true;
    notify();
    // With clicks at 0 and 1000 ms the look ends at 1400; the second timer fires at 2400, clears a
    // flag already clear and notifies once more.
    QTimer::singleShot(kResetMs, &guard_, [this] {
        ack_ = false;
        notify();
    });
}

// ---- ActionButton -----------------------------------------------------------

ActionButton::ActionButton(QWidget* host, Ph icon, std::optional<Ph> done, QString label, std::function<void()> action)
    : FeedbackButton(host, kPressScale),
      icon_(icon),
      done_(done),
      label_(std::move(label)),
      action_(std::move(action)) {}

void ActionButton::click() {
    // The action may replace the row that owns this button; keep nothing of
    // it alive across the call but what the guard protects.
    const bool hasDone = done_.has_value();
    if (action_) {
        // A local copy is called, so a setAction() made from within the action cannot destroy the
        // function while it runs.
        auto action = action_;
        action();
    }
    if (hasDone) acknowledge();
}

void ActionButton::paint(QPainter& p) const {
    p.save();
    // The press effect goes on the painter before anything is drawn, so fill and icon take it
    // together; save() and restore() keep it from the host's later painting.
    press().apply(p, rect);
    if (hover()) fillRounded(p, rect, kRadius, kHoverFill());
    const QRectF icon(rect.center() - QPointF(kIconSize / 2, kIconSize / 2), QSizeF(kIconSize, kIconSize));
    Icon::paint(p, icon, face(), PhWeight::regular, hover() ? T::fg() : T::muted());
    p.restore();
}

// ---- CopyLabelButton --------------------------------------------------------

CopyLabelButton::CopyLabelButton(QWidget* host, QString text)
    : FeedbackButton(host, kPressScale), text_(std::move(text)) {}

QString CopyLabelButton::caption() const {
    return acknowledged() ? QStringLiteral("Скопировано") : QStringLiteral("Копировать");
}

// The fixed part is 8 + 14 + 6 + 8 = 36. The caption changes with the acknowledgement, so the host
// has to take the width again after `changed`.
qreal CopyLabelButton::width() const {
    const QFontMetricsF fm(Font::inter(kTextSize));
    return kPaddingX + kIconSize + kSpacing + fm.horizontalAdvance(caption()) + kPaddingX;
}

void CopyLabelButton::click() {
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(text_, QClipboard::Clipboard);
    acknowledge();
}

void CopyLabelButton::paint(QPainter& p) const {
    p.save();
    press().apply(p, rect);
    if (hover()) fillRounded(p, rect, kRadius, kHoverFill());
    const QColor colour = hover() ? T::fg() : T::muted();
    const qreal x = rect.left() + kPaddingX;
    const QRectF icon(x, rect.center().y() - kIconSize / 2, kIconSize, kIconSize);
    Icon::paint(p, icon, acknowledged() ? Ph::check : Ph::copy, PhWeight::regular, colour);
    const QFont font = Font::inter(kTextSize);
    p.setFont(font);
    p.setPen(colour);
    // Runs to the right edge, padding included, which leaves the caption 8 px of slack.
    const QRectF text(icon.right() + kSpacing, rect.top(), rect.right() - icon.right() - kSpacing, rect.height());
    DrawnText::line(p, text, Qt::AlignVCenter | Qt::AlignLeft, caption());
    p.restore();
}

}  // namespace tavlen
