/*
 * Turns mouse, wheel and key events on the transcript into calls on its message rows. Positions
 * arrive in viewport coordinates and become row coordinates by adding the scroll offset and
 * subtracting the row's top and the column's left edge. A left press decides what the gesture is:
 * pressed_ names the row whose button took it, selecting_ the row where a text selection began.
 * Moves then extend the selection and the release completes the press, both finding the row by id
 * even when the pointer has left it.
 */
#include "chat/transcript.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "chat/feedback_button.h"
#include "chat/message_row.h"
#include "chat/transcript_accessible.h"
#include "chat/transcript_jump_button.h"
#include "design/breakpoints.h"
#include "design/t.h"
#include "design/theme.h"
#include "state/store.h"

namespace tavlen {

// ---- Pointer and keys -------------------------------------------------------------

bool Transcript::viewportEvent(QEvent* e) {
    switch (e->type()) {
        case QEvent::ToolTip: {
            auto* help = static_cast<QHelpEvent*>(e);
            QPointF local;
            if (MessageRow* row = rowAtPoint(help->pos(), &local)) {
                const QString tip = row->tooltipAt(local);
                if (!tip.isEmpty()) {
                    QToolTip::showText(help->globalPos(), tip, viewport());
                    return true;
                }
            }
            // With no tip here, one left from another spot is taken down.
            QToolTip::hideText();
            e->ignore();
            return true;
        }
        case QEvent::Leave:
            // A point far above the content stands for no row, so the row last hovered is told
            // that the pointer has gone.
            hoverAt(QPointF(-1, -1e9));
            break;
        default:
            break;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

MessageRow* Transcript::rowAtPoint(const QPointF& pos, QPointF* local) const {
    const qreal left = columnLeft();
    const qreal y = pos.y() + top_;
    const int i = rowIndexAt(y);
    // The strip of kActionsPull to the left of the column still belongs to the row, so the local x
    // can be negative there.
    if (i < 0 || pos.x() < left - MessageRow::kActionsPull || pos.x() > left + colWidth_) return nullptr;
    auto it = rows_.find(msgs_[i].id);
    if (it == rows_.end()) return nullptr;
    if (local) *local = QPointF(pos.x() - left, y - tops_[i]);
    return it->get();
}

QPointF Transcript::localIn(const QString& id, const QPointF& pos) const {
    // Unlike rowAtPoint this checks no bounds: a drag or release outside the row still gets
    // coordinates relative to it, negative or past its size. An unknown id gives (0, 0).
    const int i = index_.value(id, -1);
    if (i < 0) return {};
    return QPointF(pos.x() - columnLeft(), pos.y() + top_ - tops_[i]);
}

void Transcript::hoverAt(const QPointF& pos) {
    QPointF local;
    MessageRow* row = rowAtPoint(pos, &local);
    const QString id = row ? row->message().id : QString();
    bool changed = false;
    if (id != hovered_) {
        if (MessageRow* old = this->row(hovered_)) changed = old->hoverAt(std::nullopt) || changed;
        hovered_ = id;
    }
    // The call stands to the left of ||, so the row hears of the move even when changed is already
    // true.
    if (row) changed = row->hoverAt(local) || changed;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (row && row->clickableAt(local))
        shape = Qt::PointingHandCursor;
    else if (row && row->selectableAt(local))
        shape = Qt::IBeamCursor;
    if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
    if (changed) {
        if (row && row->needsLayout(colWidth_, bp_)) relayoutRow(id);
        viewport()->update();
    }
}

void Transcript::mousePressEvent(QMouseEvent* e) {
    // Runs for every mouse button, before the left-button test, so a right click also takes the
    // focus ring away.
    pointerTookOver();
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
    pressPos_ = e->position();
    dragged_ = false;
    QPointF local;
    MessageRow* row = rowAtPoint(e->position(), &local);
    if (MessageRow* old = this->row(selecting_); old && old != row) old->clearSelection();
    selecting_.clear();
    pressed_.clear();
    if (row) {
        // A button wins over text: a selection starts only where no button took the press.
        if (row->press(local)) {
            pressed_ = row->message().id;
        } else if (row->startSelection(local)) {
            selecting_ = row->message().id;
        } else {
            row->clearSelection();
        }
    }
    viewport()->update();
    e->accept();
}

void Transcript::mouseMoveEvent(QMouseEvent* e) {
    // More than 4 pixels across and down together make a drag: 3 right and 2 down is 5. It stays a
    // drag until the next press, even if the pointer returns.
    if ((e->position() - pressPos_).manhattanLength() > 4) dragged_ = true;
    if (e->buttons() & Qt::LeftButton) {
        if (MessageRow* row = this->row(selecting_)) {
            row->extendSelection(localIn(selecting_, e->position()));
            viewport()->update();
            // Past the top or bottom edge the view scrolls on by itself, a
            // step each frame, so a selection can reach text out of sight.
            dragPos_ = e->position();
            const bool outside = dragPos_.y() < 0 || dragPos_.y() > viewport()->height();
            if (outside && !dragClock_.isRunning() && !AnimClock::instant())
                dragClock_.to(1, 1e9, Curve::linear());
            else if (!outside && dragClock_.isRunning())
                dragClock_.set(0);
        }
        // While the left button is held the hover and the cursor stay as they were.
        return;
    }
    hoverAt(e->position());
}

void Transcript::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(e);
    if (dragClock_.isRunning()) dragClock_.set(0);
    // Taken and cleared before the click is carried out, so that whatever it sets off finds no
    // press pending.
    const QString pressed = pressed_;
    pressed_.clear();
    clickedRow_.clear();
    clickedKey_.clear();
    if (!pressed.isEmpty()) {
        // Noted before release(), which may change the rows or open something. focusInEvent uses
        // it to put the keyboard back on this button when the focus returns.
        for (const VisibleButton& b : rowButtons())
            if (b.row == pressed && b.pressable && b.enabled && b.rect.contains(e->position().toPoint())) {
                clickedRow_ = b.row;
                clickedKey_ = b.key;
            }
        // The row stays alive through the click even if the click replaces
        // the message list (its removal waits for the event loop).
        if (auto it = rows_.find(pressed); it != rows_.end()) {
            std::shared_ptr<MessageRow> keep = *it;
            if (keep->release(localIn(pressed, e->position()))) relayoutRow(pressed);
        }
        viewport()->update();
        return;
    }
    // Reached only when no button took the press, so a link opens on a plain click but not at the
    // end of a drag.
    if (!dragged_) {
        QPointF local;
        if (MessageRow* row = rowAtPoint(e->position(), &local)) {
            const QString link = row->linkAt(local);
            if (!link.isEmpty()) QDesktopServices::openUrl(QUrl(link));
        }
    }
}

void Transcript::dragScrollFrame() {
    MessageRow* row = this->row(selecting_);
    if (!row) {
        dragClock_.set(0);
        return;
    }
    const qreal h = viewport()->height();
    // Signed distance outside the view: negative above it, positive below it, 0 inside.
    const qreal past = dragPos_.y() < 0 ? dragPos_.y() : dragPos_.y() > h ? dragPos_.y() - h : 0;
    // A third of the distance per step: 90 pixels past gives 30, 3 pixels are raised to 2, and 300
    // are held at 40.
    if (past == 0) return;
    // Farther past the edge scrolls faster, within bounds a reader can follow.
    const qreal step = std::clamp(std::abs(past) / 3, 2.0, 40.0);
    setTop(top_ + (past < 0 ? -step : step));
    // After the scroll the same viewport point lies over other text, so the selection grows while
    // the mouse is still.
    if (MessageRow* again = this->row(selecting_)) {
        again->extendSelection(localIn(selecting_, dragPos_));
        viewport()->update();
    }
}

void Transcript::wheelEvent(QWheelEvent* e) {
    QPointF local;
    qreal dx = 0, dy = 0;
    // Pixel deltas are used as they come. Otherwise 120 angle units make one kWheelStep, and 60
    // make half of one.
    if (!e->pixelDelta().isNull()) {
        dx = e->pixelDelta().x();
        dy = e->pixelDelta().y();
    } else {
        dx = e->angleDelta().x() / 120.0 * kWheelStep;
        dy = e->angleDelta().y() / 120.0 * kWheelStep;
    }
    // Shift turns a vertical turn into a sideways one, unless there is sideways movement already.
    // With dy at 0 the transcript itself does not scroll.
    if (e->modifiers() & Qt::ShiftModifier) {
        dx = dx != 0 ? dx : dy;
        dy = 0;
    }
    // The row under the pointer is asked first; the transcript scrolls only if the row does not
    // take the movement.
    if (MessageRow* row = rowAtPoint(e->position(), &local)) {
        if (row->wheel(local, dx, dy)) {
            if (row->needsLayout(colWidth_, bp_)) relayoutRow(row->message().id);
            viewport()->update();
            e->accept();
            return;
        }
    }
    if (dy != 0) {
        // A scroll animation still running is stopped first, or it would pull against the wheel.
        scrollAnim_.set(0);
        setTop(top_ - dy);
    }
    e->accept();
}

void Transcript::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    // pressKeyButton stands last because it carries out the press. When it returns false the key
    // goes on to the base class.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) && e->modifiers() == Qt::NoModifier &&
        pressKeyButton()) {
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Copy)) {
        // selecting_ outlives the mouse release, so it still names the row to copy from.
        if (MessageRow* row = this->row(selecting_)) {
            const QString text = row->selectedText();
            if (!text.isEmpty())
                if (QClipboard* c = QGuiApplication::clipboard()) c->setText(text);
        }
        e->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

}  // namespace tavlen
