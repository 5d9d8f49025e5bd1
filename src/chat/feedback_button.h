#pragma once
#include <QObject>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

#include "design/ph.h"
#include "design/press_style.h"

class QPainter;
class QWidget;

namespace tavlen {

// The small buttons of the transcript that acknowledge a click by changing
// their face for 1.4 s. They are painted and hit-tested by the widget that
// hosts them (the transcript paints thousands of rows and owns no widget per
// message), so each one is a bit of state plus a paint routine; the host
// forwards hover, press and click and repaints on `changed`.
class FeedbackButton {
public:
    static constexpr int kResetMs = 1400;

    FeedbackButton(QWidget* host, qreal pressScale);
    virtual ~FeedbackButton();
    FeedbackButton(const FeedbackButton&) = delete;
    FeedbackButton& operator=(const FeedbackButton&) = delete;

    // Where the host placed it, in the host's coordinates of the moment.
    QRectF rect;

    bool hover() const { return hover_; }
    // Hover changes at once, without animation. Returns true when it changed.
    bool setHover(bool on);
    void setPressed(bool on) { press_.setPressed(on); }
    bool pressed() const { return press_.pressed(); }
    // The acknowledged look (done icon, "Скопировано") is showing.
    bool acknowledged() const { return ack_; }

    // Runs the button's job and starts the acknowledged look when it has one.
    virtual void click() = 0;

    // Called after every change of the look so the host repaints.
    std::function<void()> changed;

protected:
    // Shows the acknowledged look and schedules its end 1.4 s later. Every
    // click schedules its own end and nothing cancels one, so the earliest
    // pending end finishes the look.
    void acknowledge();
    void notify() const {
        if (changed) changed();
    }
    const PressStyle& press() const { return press_; }

private:
    PressStyle press_;
    bool hover_ = false;
    bool ack_ = false;
    // Context of the pending resets: they die with the button.
    QObject guard_;
};

// A square icon button of a message's actions row (copy, edit, retry).
class ActionButton : public FeedbackButton {
public:
    static constexpr qreal kSide = 28;
    static constexpr qreal kIconSize = 15;
    static constexpr qreal kRadius = 8;
    static constexpr qreal kPressScale = 0.92;

    ActionButton(QWidget* host, Ph icon, std::optional<Ph> done, QString label, std::function<void()> action);

    const QString& label() const { return label_; }
    Ph icon() const { return icon_; }
    // The icon drawn now: the done icon while acknowledged, else the icon.
    Ph face() const { return acknowledged() && done_ ? *done_ : icon_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }

    void click() override;
    // Paints into `rect` (28 × 28), `opacity` applied by the caller's painter.
    void paint(QPainter& p) const;

private:
    Ph icon_;
    std::optional<Ph> done_;
    QString label_;
    std::function<void()> action_;
};

// The labelled copy button in a code block's header.
class CopyLabelButton : public FeedbackButton {
public:
    static constexpr qreal kHeight = 26;
    static constexpr qreal kPaddingX = 8;
    static constexpr qreal kIconSize = 14;
    static constexpr qreal kSpacing = 6;
    static constexpr qreal kTextSize = 12;
    static constexpr qreal kRadius = 6;
    static constexpr qreal kPressScale = 0.97;

    CopyLabelButton(QWidget* host, QString text);

    void setText(const QString& text) { text_ = text; }
    const QString& text() const { return text_; }
    QString caption() const;
    // The width of the face now: padding, icon, spacing, caption, padding.
    qreal width() const;

    // Replaces the clipboard's whole content with the text as one plain
    // string, then shows "Скопировано".
    void click() override;
    void paint(QPainter& p) const;

private:
    QString text_;
};

}  // namespace tavlen
