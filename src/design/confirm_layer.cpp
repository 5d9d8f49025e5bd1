/*
 * Covers its parent with a dark backdrop and a centred card that asks one question. show() stores
 * the request, makes the buttons on first use and starts the fade in; close(), or show() without a
 * request, fades it out, and the request is dropped only when that fade ends, so the card keeps
 * its text meanwhile. The animations' steps run through layoutButtons(), which places the buttons
 * and asks for a repaint. Confirming closes the layer and then runs the action, while Cancel,
 * Escape and a click on the backdrop only close it.
 */
#include "design/confirm_layer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "design/btn.h"
#include "design/card_shadow.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/translation.h"

#include <QApplication>

#include "design/a11y.h"

namespace tavlen {

AskLayer::AskLayer(QWidget* parent) : QWidget(parent), shownAnim_(this, 0), cardAnim_(this, 1) {
    // Takes the focus when it opens (Return confirms) but is no Tab stop.
    setFocusPolicy(Qt::ClickFocus);
    A11y::mark(this, QAccessible::Dialog);
    QWidget::hide();
    shownAnim_.onStep([this] { layoutButtons(); });
    cardAnim_.onStep([this] { layoutButtons(); });
    cardAnim_.onDone([this] { layoutButtons(); });
    shownAnim_.onDone([this] {
        layoutButtons();
        // True only at the end of a closing fade. If show() has opened the layer again in the
        // meantime, open_ is set and the new request must stay.
        if (!open_ && shownAnim_.value() <= 0) {
            ask_.reset();
            QWidget::hide();
        }
    });
    if (parent) {
        // The layer is not in a layout, so it watches the parent's resize events to keep covering
        // it.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

// Used both for measuring and for painting the title; with two different fonts the card's height
// would not match its text.
QFont AskLayer::titleFont() const {
    QFont f = Font::inter(kTitleFont, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, kTitleTracking);
    return f;
}

// Adds up the same pieces that paintEvent() draws, from top to bottom, so a change to the spacing
// in one has to be made in the other. Without a request the height is 0.
qreal AskLayer::cardHeight(qreal w) const {
    if (!ask_) return 0;
    // Keeps the measuring width positive when the window is narrower than the paddings.
    const qreal inner = qMax<qreal>(1, w - 2 * kPad);
    qreal h = TextBlock::measure(ask_->title, titleFont(), inner, 0);
    if (ask_->message)
        h += kMessageTop + TextBlock::measure(*ask_->message, Font::inter(kMessageFont), inner, kMessageLineGap);
    h += kButtonsTop + Btn::kHeight;
    if (buttonsStacked(inner)) h += kButtonGap + Btn::kHeight;
    return h + 2 * kPad;
}

bool AskLayer::buttonsStacked(qreal inner) const {
    // The buttons keep their whole titles: where both do not fit one row,
    // the confirming one goes under the other.
    if (!confirm_) return false;
    return confirm_->sizeHint().width() + kButtonGap + cancel_->sizeHint().width() > inner;
}

QRectF AskLayer::cardRect() const {
    const qreal w = qMax<qreal>(0, qMin(kMaxWidth, width() - 2 * kMargin));
    const qreal h = cardHeight(w);
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

void AskLayer::show(const std::optional<Ask>& a) {
    if (a) {
        const bool fresh = !open_;
        // Both flags are worked out before ask_ and open_ are overwritten. A request with the id
        // already on show updates the card in place; another id makes the card enter again.
        const bool replaced = open_ && ask_ && ask_->id != a->id;
        ask_ = a;
        open_ = true;
        makeButtons();
        confirm_->setTitle(a->button);
        cancel_->setTitle(a->cancel.value_or(L("Cancel")));
        // The two buttons are reused for each request, so titles and kind are set every time, or
        // the last request's would remain.
        confirm_->setKind(a->destructive ? BtnKind::danger : BtnKind::primary);
        if (parentWidget()) setGeometry(parentWidget()->rect());
        setAccessibleName(a->title);
        setAccessibleDescription(a->message.value_or(QString()));
        // Remembers where the focus was, only on a fresh opening and only for a widget outside the
        // layer. This has to come before setFocus() below, which moves the focus here.
        if (QWidget* f = A11y::opener(); fresh && f && f != this && !isAncestorOf(f)) before_ = f;
        // Named with its class because show() with a request hides the inherited one.
        QWidget::show();
        raise();
        setFocus(Qt::OtherFocusReason);
        if (fresh) shownAnim_.to(1, kEnter, Curve::standard());
        if (replaced) {
            cardAnim_.set(0);
            cardAnim_.to(1, kEnter, Curve::standard());
        }
        layoutButtons();
    } else if (open_) {
        // Withdrawn by the caller: unlike close(), this path does not emit dismissed().
        open_ = false;
        giveFocusBack();
        shownAnim_.to(0, kEnter, Curve::standard());
        layoutButtons();
    }
    update();
}

// Moves the focus only if nothing has it or the layer still does, so a widget elsewhere that has
// taken it meanwhile keeps it. The remembered widget is forgotten in either case.
void AskLayer::giveFocusBack() {
    const QWidget* f = QApplication::focusWidget();
    if ((!f || f == this || isAncestorOf(f)) && before_ && before_->isVisible())
        before_->setFocus(Qt::OtherFocusReason);
    before_ = nullptr;
}

bool AskLayer::focusNextPrevChild(bool next) {
    // While the question is open, Tab is handled by the trap; once it is closing, the usual focus
    // order applies again.
    return open_ ? A11y::trapTab(this, next) : QWidget::focusNextPrevChild(next);
}

void AskLayer::close() {
    // Makes a second call during the fade out harmless, so dismissed() is emitted once for each
    // closing.
    if (!open_) return;
    open_ = false;
    giveFocusBack();
    shownAnim_.to(0, kClose, Curve::standard());
    layoutButtons();
    Q_EMIT dismissed();
}

void AskLayer::confirmNow() {
    if (!open_ || !ask_) return;
    // The action is the one of the request the button was built from.
    const std::function<void()> action = ask_->action;
    // The action was copied first because close() emits dismissed(), and a receiver may replace
    // the request. Closing comes before the action so that an action which asks a further question
    // is not shut again by this call. Confirming therefore emits dismissed() too.
    close();
    if (action) action();
}

// Made when the first confirm opens, not while the window starts.
void AskLayer::makeButtons() {
    // The two buttons are made together, so confirm_ alone tells whether both exist.
    if (confirm_) return;
    cancel_ = new Btn(L("Cancel"), BtnKind::ghost, this);
    confirm_ = new Btn(QString(), BtnKind::primary, this);
    cancel_->setAction([this] { close(); });
    confirm_->setAction([this] { confirmNow(); });
    cancel_->hide();
    confirm_->hide();
}

// The buttons are real widgets only while the card stands still; while it
// scales and fades they are drawn into the card by paintEvent.
void AskLayer::layoutButtons() {
    if (!confirm_) return;
    // True only when the layer is fully shown and no replacement card is entering.
    const bool still = open_ && !shownAnim_.isRunning() && shownAnim_.value() >= 1 && !cardAnim_.isRunning();
    const QRectF card = cardRect();
    const QSize cs = confirm_->sizeHint(), ks = cancel_->sizeHint();
    const qreal inner = card.width() - 2 * kPad;
    // A button wider than the card's inner width is narrowed to it instead of running over the
    // padding.
    const int cw = int(qMin<qreal>(cs.width(), inner)), kw = int(qMin<qreal>(ks.width(), inner));
    const int y = int(std::round(card.bottom() - kPad - Btn::kHeight));
    const int right = int(std::round(card.right() - kPad));
    confirm_->setGeometry(right - cw, y, cw, int(Btn::kHeight));
    if (buttonsStacked(inner))
        cancel_->setGeometry(right - kw, y - int(kButtonGap + Btn::kHeight), kw, int(Btn::kHeight));
    else
        cancel_->setGeometry(right - cw - int(kButtonGap) - kw, y, kw, int(Btn::kHeight));
    // Both are shown or hidden together; paintEvent() relies on this and asks only confirm_.
    confirm_->setVisible(still);
    cancel_->setVisible(still);
    update();
}

void AskLayer::paintEvent(QPaintEvent*) {
    if (!ask_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal s = cardProgress();
    // Only the opacity is limited to 0…1; the scale below uses the progress as it is.
    const qreal o = qBound<qreal>(0, s, 1);
    // The backdrop follows shownAnim_ alone, so it stays steady while one question replaces
    // another.
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, float(kBackdrop * qBound<qreal>(0, shownAnim_.value(), 1))));
    const QRectF card = cardRect();
    p.save();
    p.setOpacity(o);
    const qreal scale = kEnterScale + (1 - kEnterScale) * s;
    // Moving the origin to the card's centre and back makes the card grow from its middle rather
    // than from the layer's corner.
    p.translate(card.center());
    p.scale(scale, scale);
    p.translate(-card.center());
    CardShadow::paint(p, card, kRadius, QColor::fromRgbF(0, 0, 0, float(kShadowOpacity)), kShadowBlur, {0, kShadowY});
    p.setPen(Qt::NoPen);
    p.setBrush(T::card());
    p.drawRoundedRect(card, kRadius, kRadius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(T::line2(), 1));
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    const qreal x = card.left() + kPad, w = card.width() - 2 * kPad;
    qreal y = card.top() + kPad;
    const QFont tf = titleFont();
    const qreal th = TextBlock::measure(ask_->title, tf, w, 0);
    TextBlock::paint(p, QRectF(x, y, w, th), ask_->title, tf, T::fg(), 0, Qt::AlignLeft, false);
    y += th;
    if (ask_->message) {
        const QFont mf = Font::inter(kMessageFont);
        y += kMessageTop;
        const qreal mh = TextBlock::measure(*ask_->message, mf, w, kMessageLineGap);
        TextBlock::paint(p, QRectF(x, y, w, mh), *ask_->message, mf, T::muted(), kMessageLineGap, Qt::AlignLeft, false);
    }
    // Stands in for the hidden buttons during an animation. They are drawn through the painter
    // that is already scaled and faded, so they move with the card.
    if (confirm_ && !confirm_->isVisible()) {
        for (Btn* b : {cancel_, confirm_}) {
            p.save();
            p.translate(b->geometry().topLeft());
            b->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
            p.restore();
        }
    }
    p.restore();
}

void AskLayer::mousePressEvent(QMouseEvent* e) {
    // A click closes only if it is both pressed and released on the backdrop; a drag that starts
    // or ends on the card does not. Accepting the event keeps it from going on to the parent.
    pressedBackdrop_ = open_ && !cardRect().contains(e->position());
    e->accept();
}

void AskLayer::mouseReleaseEvent(QMouseEvent* e) {
    const bool backdrop = pressedBackdrop_ && !cardRect().contains(e->position());
    pressedBackdrop_ = false;
    e->accept();
    if (backdrop && e->button() == Qt::LeftButton) close();
}

void AskLayer::keyPressEvent(QKeyEvent* e) {
    if (open_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        confirmNow();
        return;
    }
    // Escape says no, as Cancel does.
    if (open_ && e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool AskLayer::eventFilter(QObject* o, QEvent* e) {
    if (o == parentWidget() && e->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutButtons();
    }
    return QWidget::eventFilter(o, e);
}

}  // namespace tavlen
