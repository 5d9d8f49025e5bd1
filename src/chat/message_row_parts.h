#pragma once
#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <functional>

#include "chat/feedback_button.h"
#include "chat/message_row.h"
#include "design/drawn_text.h"
#include "design/face.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"

namespace tavlen {

// Drawing helpers shared by the message row's layout, painting and pointer
// code (not used elsewhere).
namespace MessageRowParts {

// The soft fill of small plain buttons: the foreground at 6 %.
inline constexpr Color kSoftFill{0x111111, 0xF2F2F3, 0.06, 0.06};
// The selection target that stands for the user's own text.
inline constexpr int kUserText = -2;

void roundedFill(QPainter& p, const QRectF& r, qreal radius, const QColor& fill);
// A 1-point border drawn inside the shape.
void innerBorder(QPainter& p, const QRectF& r, qreal radius, const QColor& colour);
// Only web and mail addresses open.
bool openableLink(const QString& link);
// The widest line of a plain text, never more than `cap`.
qreal naturalWidth(const QString& text, const QFont& font, qreal cap);
// The pulse of the caret, 0 to 1.
qreal caretPulse();
// Draws the face at `frame` in `state`.
void paintFace(QPainter& p, const QRectF& frame, FaceState state, double now);

// The small plain button of the failure card.
class CardRetry : public FeedbackButton {
public:
    CardRetry(QWidget* host, std::function<void()> action) : FeedbackButton(host, 0.97), action_(std::move(action)) {}
    void click() override {
        auto action = action_;
        if (action) action();
    }
    static QString caption() { return QStringLiteral("Повторить"); }
    static qreal width() {
        return MessageRow::kRetryPadX + 14 + 6 +
               QFontMetricsF(Font::inter(12.5, QFont::Medium)).horizontalAdvance(caption()) + MessageRow::kRetryPadX;
    }
    void paint(QPainter& p) const {
        p.save();
        press().apply(p, rect);
        roundedFill(p, rect, MessageRow::kRetryRadius, kSoftFill());
        const QRectF icon(rect.left() + MessageRow::kRetryPadX, rect.center().y() - 7, 14, 14);
        Icon::paint(p, icon, Ph::arrowCounterClockwise, PhWeight::regular, T::fg());
        p.setFont(Font::inter(12.5, QFont::Medium));
        p.setPen(T::fg());
        DrawnText::line(p, QRectF(icon.right() + 6, rect.top(), rect.width(), rect.height()),
                        Qt::AlignVCenter | Qt::AlignLeft, caption());
        p.restore();
    }

private:
    std::function<void()> action_;
};

}  // namespace MessageRowParts

}  // namespace tavlen
