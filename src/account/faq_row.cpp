/*
 * Draws and runs one question row, with the header painted by hand and the answer held in a child
 * label. Clicks and keys only call toggle_; the state changes when the owner calls setOpen(),
 * which starts the animations and asks for a new height. turn_ drives the caret in paintEvent,
 * while reveal_ drives the answer's opacity and offset through placeAnswer(). The painting, the
 * hit area and the row height share headerHeight(), so they agree on where the header ends.
 */
#include "account/faq_row.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

#include "design/a11y.h"
#include "design/breakpoints.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"
#include "design/text_block.h"
#include "design/height_follower.h"

namespace tavlen {

// Both animations begin at their end value, so a row built open appears complete, without playing
// its entrance.
FaqRow::FaqRow(const QString& question, const QString& answer, std::optional<QString> tag, bool open,
               std::function<void()> toggle, QWidget* parent)
    : QWidget(parent),
      question_(question),
      tag_(std::move(tag)),
      open_(open),
      toggle_(std::move(toggle)),
      turn_(this, open ? 1 : 0),
      reveal_(this, open ? 1 : 0) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // Reached with Tab; a click does not leave a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // A question opens and closes its answer: a button to a screen reader.
    A11y::mark(this, QAccessible::Button, question_);
    A11y::setExpanded(this, open_);
    HeightFollower::follow(this);
    answer_ = new PlainLabel(answer, Font::inter(kAnswerFont), T::muted, true, this);
    answer_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    answer_->setCursor(Qt::IBeamCursor);
    answer_->setVisible(open_);
    // The answer is exposed as the description only while open; setOpen() keeps this in step.
    setAccessibleDescription(open_ ? answer : QString());
    auto* effect = new QGraphicsOpacityEffect(answer_);
    effect->setOpacity(reveal_.value());
    answer_->setGraphicsEffect(effect);
    reveal_.onStep([this, effect] {
        effect->setOpacity(reveal_.value());
        placeAnswer();
    });
}

void FaqRow::setOpen(bool open) {
    // The page calls this on its rows at every toggle; the early return leaves unchanged rows
    // still.
    if (open == open_) return;
    open_ = open;
    setAccessibleDescription(open_ ? answer_->text() : QString());
    A11y::setExpanded(this, open_);
    turn_.to(open_ ? 1 : 0, kDuration, Curve::standard());
    // The answer fades in while it slides down from just above its place;
    // closing takes it away with the row's new height.
    answer_->setVisible(open_);
    if (open_) {
        // Restarts from 0, so reopening always plays the whole entrance.
        reveal_.set(0);
        reveal_.to(1, kDuration, Curve::standard());
    } else {
        reveal_.set(0);
    }
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(answer_->graphicsEffect()))
        effect->setOpacity(reveal_.value());
    placeAnswer();
    // open_ must already hold the new state here, because heightForWidth() reads it.
    HeightFollower::apply(this);
    updateGeometry();
    update();
}

bool FaqRow::showsTag() const {
    return tag_ && Breakpoints::of(this).width >= Breakpoints::narrow;
}

qreal FaqRow::tagWidth() const {
    return showsTag() ? QFontMetricsF(Font::inter(kTagFont)).horizontalAdvance(*tag_) : 0;
}

// Width left for the question beside the caret and tag, never below 40. At 600 without a tag it is
// 600 - 24 = 576; a tag 100 wide brings it to 464.
qreal FaqRow::questionWidth(qreal w) const {
    qreal used = kMinSpacer + kCaret;
    if (showsTag()) used += tagWidth() + kGap;
    return std::max<qreal>(40, w - used);
}

qreal FaqRow::headerHeight(qreal w) const {
    const QFont f = Font::inter(kQuestionFont, QFont::Medium);
    const qreal text = TextBlock::measure(question_, f, questionWidth(w), 0);
    return std::ceil(2 * kPadY + std::max<qreal>(text, kCaret));
}

QRectF FaqRow::headerRect() const {
    return QRectF(0, 0, width(), headerHeight(width()));
}

// The extra 1 is the rule at the bottom. A header of 50 with an answer of 60 gives 50 + 60 + 20 +
// 1 = 131 when open and 51 when closed.
int FaqRow::heightForWidth(int w) const {
    qreal h = headerHeight(w);
    if (open_) h += answer_->heightForWidth(int(std::min<qreal>(w, kAnswerMax))) + kAnswerBelow;
    return int(std::ceil(h + 1));
}

QSize FaqRow::sizeHint() const {
    return QSize(600, heightForWidth(600));
}

void FaqRow::placeAnswer() {
    const int w = int(std::min<qreal>(width(), kAnswerMax));
    // Slides from 8 above the final place: reveal 0 gives -8, 0.5 gives -4 and 1 gives 0. The row
    // height does not depend on it.
    const qreal shift = -kEnterShift * (1 - reveal_.value());
    answer_->setGeometry(0, int(headerHeight(width()) + shift), w, answer_->heightForWidth(w));
}

void FaqRow::resizeEvent(QResizeEvent*) {
    placeAnswer();
}

bool FaqRow::event(QEvent* e) {
    // Crossing a breakpoint can show or hide the tag, which changes the question's wrapping and so
    // the height, even at an unchanged row width.
    if (e->type() == Breakpoints::changeEvent()) {
        updateGeometry();
        update();
    }
    return QWidget::event(e);
}

void FaqRow::mousePressEvent(QMouseEvent* e) {
    pressed_ = e->button() == Qt::LeftButton && headerRect().contains(e->position());
    if (!pressed_) e->ignore();
}

void FaqRow::mouseReleaseEvent(QMouseEvent* e) {
    // A toggle needs both press and release inside the header, so dragging off it cancels the
    // click.
    const bool was = pressed_;
    pressed_ = false;
    if (was && e->button() == Qt::LeftButton && headerRect().contains(e->position()) && toggle_) toggle_();
}

void FaqRow::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && toggle_) {
        toggle_();
        return;
    }
    QWidget::keyPressEvent(e);
}

void FaqRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal hh = headerHeight(width());
    const QFont qf = Font::inter(kQuestionFont, QFont::Medium);
    const qreal qw = questionWidth(width());
    const qreal th = TextBlock::measure(question_, qf, qw, 0);
    TextBlock::paint(p, QRectF(0, (hh - th) / 2, qw, th), question_, qf, T::fg(), 0, Qt::AlignLeft, false);

    qreal right = width();
    const QRectF caret(right - kCaret, hh / 2 - kCaret / 2, kCaret, kCaret);
    p.save();
    // Rotates about the caret's own centre, from pointing right at 0 to pointing down at 1.
    p.translate(caret.center());
    p.rotate(90 * turn_.value());
    p.translate(-caret.center());
    Icon::paint(p, caret, Ph::caretRight, PhWeight::regular, open_ ? T::fg() : T::muted());
    p.restore();
    // At width 600 the tag ends at 572; if 100 wide it starts at 472, leaving kMinSpacer after a
    // question 464 wide.
    right -= kCaret + kGap;
    if (showsTag()) {
        const qreal tw = tagWidth();
        p.setFont(Font::inter(kTagFont));
        p.setPen(T::muted());
        DrawnText::line(p, QRectF(right - tw, 0, tw, hh), Qt::AlignRight | Qt::AlignVCenter, *tag_);
    }
    p.fillRect(QRectF(0, height() - 1, width(), 1), T::line());
    if (hasFocus()) {
        p.setPen(QPen(T::fg(0.45), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(0, 0, width(), hh).adjusted(1, 4, -1, -4), 6, 6);
    }
}

}  // namespace tavlen
