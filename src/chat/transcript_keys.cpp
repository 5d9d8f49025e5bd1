// The transcript from the keyboard: one Tab stop whose Tab and Backtab walk
// the small buttons of the rows on screen (copy, edit, retry, a code block's
// copy, the failure card's retry) before leaving; Return or Space presses
// the one in focus, drawn with the focus ring.
#include <QFocusEvent>
#include <algorithm>
#include <QPainter>

#include "chat/transcript.h"
#include "design/a11y.h"
#include "design/focus_ring.h"
#include "design/shell_button.h"
#include "design/t.h"

namespace tavlen {

bool Transcript::stepKeyButton(bool next) {
    const std::vector<VisibleButton> buttons = rowButtons();
    int at = -1;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].row == keyRow_ && buttons[i].key == keyKey_) at = int(i);
    // The texts among them (a step that does not unfold, an open box) are
    // read, not pressed: Tab passes them.
    const int step = next ? 1 : -1;
    const auto usable = [&](int i) { return buttons[i].pressable && buttons[i].enabled; };
    int to = at < 0 ? (next ? 0 : int(buttons.size()) - 1) : at + step;
    if (at < 0) {
        // Arriving, the keyboard starts with what is on screen; the parts
        // of a row past the view come only by walking on to them.
        const QRect view = viewport()->rect();
        for (int i = to; i >= 0 && i < int(buttons.size()); i += step)
            if (usable(i) && buttons[i].rect.intersects(view)) {
                to = i;
                break;
            }
    }
    while (to >= 0 && to < int(buttons.size()) && !usable(to)) to += step;
    if (to < 0 || to >= int(buttons.size())) {
        keyRow_.clear();
        keyKey_.clear();
        viewport()->update();
        return false;
    }
    keyRow_ = buttons[to].row;
    keyKey_ = buttons[to].key;
    // A button past the view's edge is brought in, as far as it takes and
    // no further, so the ring is never drawn where no one can see it.
    const QRect r = buttons[to].rect;
    const int h = viewport()->height(), pad = 12;
    int dy = 0;
    if (r.bottom() + pad > h) dy = r.bottom() + pad - h;
    if (r.top() - dy < pad) dy = r.top() - pad;
    if (dy != 0 && (r.top() < 0 || r.bottom() > h)) setScrollTop(top_ + dy);
    viewport()->update();
    tellKeyButton();
    return true;
}

void Transcript::tellKeyButton() {
    if (keyRow_.isEmpty() || !A11y::readerOn()) return;
    const std::vector<VisibleButton> shown = visibleButtons();
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i].row == keyRow_ && shown[i].key == keyKey_)
            return A11y::focusItem(viewport(), int(msgs_.size()) + int(i));
}

bool Transcript::pressKeyButton() {
    if (keyRow_.isEmpty()) return false;
    const QString row = keyRow_, key = keyKey_;
    std::vector<VisibleButton> before = visibleButtons();
    const auto at = std::find_if(before.begin(), before.end(),
                                 [&](const VisibleButton& b) { return b.row == row && b.key == key; });
    const bool pressed = pressButton(row, key);
    // A button that went with its press ("more steps" gives way to them):
    // the keyboard stays at its place, on what came there.
    if (pressed && at != before.end() && keyRow_ == row && keyKey_ == key) {
        const std::vector<VisibleButton> now = visibleButtons();
        const bool stays = std::any_of(now.begin(), now.end(),
                                       [&](const VisibleButton& b) { return b.row == row && b.key == key; });
        if (!stays) {
            keyRow_.clear();
            keyKey_.clear();
            for (size_t i = size_t(at - before.begin()); i < now.size(); ++i)
                if (now[i].pressable && now[i].enabled) {
                    keyRow_ = now[i].row;
                    keyKey_ = now[i].key;
                    break;
                }
            viewport()->update();
            // The reader goes on with the keyboard, not left on what went.
            tellKeyButton();
        }
    }
    return pressed;
}

bool Transcript::focusNextPrevChild(bool next) {
    // Called for the Tab pressed while the transcript has the focus.
    if (hasFocus() && stepKeyButton(next)) {
        keyboardFocus_ = true;
        return true;
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void Transcript::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    const Qt::FocusReason reason = e->reason();
    keyboardFocus_ = A11y::keyboardFocus(reason, keyboardFocus_);
    // Given back by what a click on one of its buttons opened (a sheet),
    // closed by a key or by a click alike.
    const bool backFromClicked = reason == Qt::OtherFocusReason && !clickedRow_.isEmpty();
    if (keyboardFocus_ && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) {
        // Arriving by Tab lands on the first button on screen, by Backtab on the last.
        keyRow_.clear();
        keyKey_.clear();
        stepKeyButton(reason == Qt::TabFocusReason);
    } else if (!keyboardFocus_ && reason != Qt::ActiveWindowFocusReason && !backFromClicked) {
        // Focus that came without the keyboard has no button the user can
        // see: Return must not press one left from earlier.
        keyRow_.clear();
        keyKey_.clear();
    } else {
        // Back from what a click on one of its buttons opened, the keyboard
        // takes up at that button, as it would had a key pressed it.
        if (keyRow_.isEmpty() && reason == Qt::OtherFocusReason) {
            keyRow_ = clickedRow_;
            keyKey_ = clickedKey_;
        }
        // Back on the button it left (a sheet it opened closed): the reader
        // hears that button, not only the transcript around it.
        tellKeyButton();
    }
    viewport()->update();
}

void Transcript::pointerTookOver() {
    clickedRow_.clear();
    clickedKey_.clear();
    if (!keyboardFocus_ && keyRow_.isEmpty()) return;
    keyboardFocus_ = false;
    keyRow_.clear();
    keyKey_.clear();
    viewport()->update();
}

void Transcript::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

bool Transcript::focusRingShown() const {
    if (!hasFocus() || !keyboardFocus_ || keyRow_.isEmpty()) return false;
    for (const VisibleButton& b : visibleButtons())
        if (b.row == keyRow_ && b.key == keyKey_) return true;
    return false;
}

void Transcript::paintKeyRing(QPainter& p) const {
    if (!hasFocus() || !keyboardFocus_ || keyRow_.isEmpty()) return;
    for (const VisibleButton& b : visibleButtons()) {
        if (b.row != keyRow_ || b.key != keyKey_) continue;
        FocusRing::paint(p, QRectF(b.rect).adjusted(-1, -1, 1, 1), 6);
    }
}

}  // namespace tavlen
