/*
 * Routes pointer events, given in row coordinates, to the row's buttons, tool steps and text,
 * using the places set by the last layout; the steps and the text get the point relative to their
 * own corner. `press` remembers the button it hit, and `release` or `cancelPress` lets go of it.
 * Selecting is a separate gesture: `startSelection` fixes one target and an anchor, and
 * `extendSelection` moves the other end inside that target.
 */
#include "chat/message_row.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QWidget>
#include <cmath>

#include "agent/tool_steps_view.h"
#include "chat/feedback_button.h"
#include "chat/markdown_document.h"
#include "chat/md_chars.h"
#include "design/md_text_flow.h"
#include "chat/message_pictures.h"
#include "chat/reveal.h"
#include "design/effects.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/reveal.h"
#include "design/t.h"
#include "design/theme.h"
#include "engine/library.h"
#include "chat/message_row_parts.h"

namespace tavlen {

using namespace MessageRowParts;

// ---- Pointer ------------------------------------------------------------------

FeedbackButton* MessageRow::buttonAt(const QPointF& local) const {
    // The first match wins, so where two buttons overlap the order of `allButtons` decides.
    for (FeedbackButton* b : allButtons())
        if (b->rect.contains(local)) return b;
    return nullptr;
}

bool MessageRow::hoverAt(const std::optional<QPointF>& local) {
    bool changed = false;
    const bool over = local.has_value();
    // Only entering or leaving starts the fade; moves within the row must not restart it.
    if (over != hover_) {
        hover_ = over;
        hoverAnim_.to(over ? 1 : 0, kHoverDuration, Curve::easeOut());
        changed = true;
    }
    FeedbackButton* under = over ? buttonAt(*local) : nullptr;
    // `setHover` stands before `||` so that it runs for every button; the other way round, the
    // first change would leave later buttons with a stale hover.
    for (FeedbackButton* b : allButtons()) changed = b->setHover(b == under) || changed;
    if (steps_ && !stepsRect_.isNull()) {
        if (over && stepsRect_.contains(*local))
            changed = steps_->hoverAt(*local - stepsRect_.topLeft()) || changed;
        else
            changed = steps_->leave() || changed;
    }
    return changed;
}

bool MessageRow::press(const QPointF& local) {
    if (FeedbackButton* b = buttonAt(local)) {
        pressed_ = b;
        b->setPressed(true);
        return true;
    }
    if (steps_ && !stepsRect_.isNull() && stepsRect_.contains(local) &&
        steps_->clickableAt(local - stepsRect_.topLeft())) {
        // Nothing is remembered for a step line: the null pointer sends `release` on to the steps.
        pressed_ = nullptr;
        return true;
    }
    return false;
}

bool MessageRow::release(const QPointF& local) {
    if (pressed_) {
        FeedbackButton* b = pressed_;
        // Cleared before the click, whose action may reach back into the row, so no press is left
        // over.
        pressed_ = nullptr;
        b->setPressed(false);
        // Letting go outside the button drops the press without running it.
        if (b->rect.contains(local)) b->click();  // may replace the message list; the row outlives the call
        return false;
    }
    if (steps_ && !stepsRect_.isNull() && stepsRect_.contains(local) && steps_->click(local - stepsRect_.topLeft())) {
        // The click may have changed the steps' height, so the next `layout` must not skip the
        // row.
        dirty_ = true;
        return true;
    }
    return false;
}

void MessageRow::cancelPress() {
    if (pressed_) pressed_->setPressed(false);
    pressed_ = nullptr;
}

bool MessageRow::wheel(const QPointF& local, qreal dx, qreal dy) {
    if (steps_ && !stepsRect_.isNull() && stepsRect_.contains(local)) {
        // Over the steps the answer is final: a turn they do not use is never offered to a code
        // block.
        if ((dx != 0 || dy != 0) && steps_->wheel(local - stepsRect_.topLeft(), dx, dy)) return true;
        return false;
    }
    if (doc_ && content() == Content::text && content_.contains(local) && dx != 0) {
        const int block = doc_->codeBlockAt(local - content_.topLeft());
        // The sign flips: a `dx` of -30 scrolls the code by 30. Purely vertical turns are not
        // taken here.
        if (block >= 0) return doc_->scrollCode(block, -dx);
    }
    return false;
}

QString MessageRow::linkAt(const QPointF& local) const {
    if (!doc_ || content() != Content::text || !content_.contains(local)) return {};
    const QString link = doc_->linkAt(local - content_.topLeft());
    // A link with another scheme, such as `file`, counts as no link, so `clickableAt` does not
    // offer it either.
    return openableLink(link) ? link : QString();
}

QString MessageRow::tooltipAt(const QPointF& local) const {
    for (const ActionButton* b : actionButtons())
        if (b->rect.contains(local)) return b->label();
    return {};
}

bool MessageRow::clickableAt(const QPointF& local) const {
    if (buttonAt(local)) return true;
    // Inside the steps their own answer decides, and links are not looked up.
    if (steps_ && !stepsRect_.isNull() && stepsRect_.contains(local))
        return steps_->clickableAt(local - stepsRect_.topLeft());
    return !linkAt(local).isEmpty();
}

bool MessageRow::selectableAt(const QPointF& local) const {
    if (msg_.role == Message::Role::user) return !textRect_.isNull() && textRect_.contains(local);
    if (!doc_ || content() != Content::text || !content_.contains(local)) return false;
    return doc_->hit(local - content_.topLeft()).block >= 0;
}

bool MessageRow::startSelection(const QPointF& local) {
    // Runs before any test, so a press that hits no text still removes the old selection.
    clearSelection();
    if (msg_.role == Message::Role::user) {
        if (!text_ || textRect_.isNull() || !textRect_.contains(local)) return false;
        selBlock_ = kUserText;
        // Starts empty, with both ends at the anchor; a negative cursor is taken as 0.
        selAnchor_ = selFrom_ = selTo_ = std::max(0, text_->cursorAt(local - textRect_.topLeft()));
        return true;
    }
    if (!doc_ || content() != Content::text || !content_.contains(local)) return false;
    const MarkdownDocument::Position pos = doc_->hit(local - content_.topLeft());
    if (pos.block < 0) return false;
    selBlock_ = pos.block;
    selAnchor_ = pos.offset;
    doc_->select(pos.block, pos.offset, pos.offset);
    return true;
}

void MessageRow::extendSelection(const QPointF& local) {
    if (selBlock_ == kUserText && text_) {
        const int at = std::max(0, text_->cursorAt(local - textRect_.topLeft()));
        // Keeps the range ordered when dragging backwards: with the anchor at 10, a drag to 4
        // gives 4 to 10 and a drag to 15 gives 10 to 15.
        selFrom_ = std::min(selAnchor_, at);
        selTo_ = std::max(selAnchor_, at);
        return;
    }
    if (selBlock_ >= 0 && doc_) {
        // The offset is asked for in the starting block, so the selection stays in it wherever the
        // pointer goes.
        const int at = doc_->offsetIn(selBlock_, local - content_.topLeft());
        doc_->select(selBlock_, selAnchor_, at);
    }
}

void MessageRow::clearSelection() {
    selBlock_ = -1;
    selFrom_ = selTo_ = 0;
    if (doc_) doc_->clearSelection();
}

QString MessageRow::selectedText() const {
    // Offsets count in the text as laid out, so the cut is made from `textLaid_`, not from the
    // message.
    if (selBlock_ == kUserText) return textLaid_.mid(selFrom_, selTo_ - selFrom_);
    if (selBlock_ >= 0 && doc_) return doc_->selectedText();
    return {};
}

}  // namespace tavlen
