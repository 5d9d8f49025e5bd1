/*
 * Ties the chat's draft and files to an input box with attachment chips, a text field and two
 * buttons. Typing is written to the chat, and the chat's signals update the field, chips and send
 * button, so the chat holds the state and this widget mirrors it. place sets the children inside
 * boxRect and emits heightChanged when the needed height differs; the owner has to give the widget
 * that height. The box, its border and the send button's shadow are painted here, behind the
 * children.
 */
#include "help/help_composer.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "chat/composer_field.h"
#include "design/card_shadow.h"
#include "design/drawn_text.h"
#include "design/faint.h"
#include "design/fonts.h"
#include "design/icon_button.h"
#include "design/ph.h"
#include "design/t.h"
#include "help/help_attachment_chip.h"
#include "help/help_chat.h"
#include "help/help_send_button.h"

namespace tavlen {

namespace {
const QString kHelpNote = QStringLiteral("Ответы ИИ могут ошибаться.");

// Used both to reserve the note's room and to paint it, so the two agree.
qreal helpNoteHeight() {
    return std::ceil(QFontMetricsF(Font::inter(HelpComposer::kNote)).height());
}
}  // namespace

HelpComposer::HelpComposer(std::shared_ptr<HelpChat> chat, std::function<void()> attach, QWidget* parent)
    : QWidget(parent), chat_(std::move(chat)) {
    field_ = new ComposerField(this);
    field_->setTextSize(kFieldText);
    field_->setMaxLines(kFieldLines);
    field_->setPlaceholderText(QStringLiteral("Спросите про подключение…"));
    field_->setAccessibleName(QStringLiteral("Вопрос в поддержку"));
    // What the field asks and the note under it, read with the field.
    field_->setAccessibleDescription(field_->placeholderText() + QLatin1Char('\n') + kHelpNote);
    field_->installEventFilter(this);
    attach_ = new IconButton(Ph::paperclip, kTool, kAttachGlyph, PhWeight::regular, T::muted,
                             QStringLiteral("Прикрепить скриншот или PDF"), std::move(attach), this);
    // The draft is read at the press, when the chat already holds what was typed.
    send_ = new HelpSendButton([this] { chat_->send(chat_->draft()); }, this);

    connect(field_, &ComposerField::edited, this, [this](const QString& text) { chat_->setDraft(text); });
    // Return sends whatever the ready state; the conversation decides.
    connect(field_, &ComposerField::submit, this, [this] { chat_->send(chat_->draft()); });
    // New text can change the field's height, which moves the tools below it.
    connect(field_, &ComposerField::textChanged, this, [this] { place(); });
    connect(chat_.get(), &HelpChat::draftChanged, this, [this] {
        // Typing comes back here as draftChanged; the comparison keeps it from resetting the field
        // in use. After send the chat's draft is empty, and this clears the field.
        if (field_->draft() != chat_->draft()) field_->setDraft(chat_->draft());
        sync();
    });
    connect(chat_.get(), &HelpChat::filesChanged, this, [this] {
        rebuildChips();
        sync();
    });
    connect(chat_.get(), &HelpChat::liveChanged, this, &HelpComposer::sync);
    // A conversation carried into a new panel keeps what was being written.
    field_->setDraft(chat_->draft());
    // Files added before this panel existed sent their signal to nobody here, so their chips are
    // made now.
    rebuildChips();
    sync();
}

// Busy outweighs the rest; otherwise a file is enough without any text.
bool HelpComposer::ready(const HelpChat& chat) {
    if (chat.busy()) return false;
    if (!chat.files().isEmpty()) return true;
    for (const QChar c : chat.draft())
        if (c != u' ' && c != u'\t') return true;
    return false;
}

void HelpComposer::sync() {
    send_->setReady(ready(*chat_));
    update();
}

void HelpComposer::rebuildChips() {
    // A chip may go from inside its own remove button's click.
    for (HelpAttachmentChip* chip : chips_) {
        // Deletion waits for the event loop, so without hiding the old chip would still show among
        // the new ones.
        chip->hide();
        chip->deleteLater();
    }
    chips_.clear();
    for (const Attachment& f : chat_->files()) {
        auto* chip = new HelpAttachmentChip(
            f, [this](QUuid id) { chat_->removeFile(id); }, this);
        // A child added to a visible parent stays hidden until shown. place, called below, may
        // hide it again.
        chip->show();
        chips_ << chip;
    }
    place();
}

qreal HelpComposer::stripHeight() const {
    // Includes the padding above the chips; the space below them is kFieldTop.
    return chat_->files().isEmpty() ? 0 : kPad + HelpAttachmentChip::kSide;
}

// The width is not used: the result varies with the strip and the field's current height.
int HelpComposer::heightForWidth(int) const {
    const qreal box = stripHeight() + kFieldTop + field_->fieldHeight() + kFieldBottom + kTool + kToolbarBottom;
    // From the top: a 1 pixel rule, padding, the box, spacing, the note and padding. boxRect and
    // paintEvent follow the same order.
    return int(std::ceil(1 + kPad + box + kSpacing + helpNoteHeight() + kPad));
}

QSize HelpComposer::sizeHint() const {
    return QSize(420, heightForWidth(420));
}

QRectF HelpComposer::boxRect() const {
    // The same sum as in heightForWidth; a row added to one must be added to the other.
    const qreal box = stripHeight() + kFieldTop + field_->fieldHeight() + kFieldBottom + kTool + kToolbarBottom;
    return QRectF(kPad, 1 + kPad, width() - 2 * kPad, box);
}

void HelpComposer::place() {
    const QRectF box = boxRect();
    qreal x = box.left() + kPad;
    for (HelpAttachmentChip* chip : chips_) {
        chip->move(int(x), int(box.top() + kPad));
        // The strip neither scrolls nor wraps: chips past the edge wait unseen.
        chip->setVisible(x + HelpAttachmentChip::kSide <= box.right() - kPad);
        x += HelpAttachmentChip::kSide + kStripGap;
    }
    const qreal fieldTop = box.top() + stripHeight() + kFieldTop;
    field_->setGeometry(int(box.left() + kFieldPadX), int(fieldTop), int(box.width() - 2 * kFieldPadX),
                        field_->fieldHeight());
    const qreal toolTop = fieldTop + field_->fieldHeight() + kFieldBottom;
    attach_->setGeometry(int(box.left() + kToolbarPadX), int(toolTop), int(kTool), int(kTool));
    send_->setGeometry(int(box.right() - kToolbarPadX - kTool), int(toolTop), int(kTool), int(kTool));
    const int h = heightForWidth(width());
    if (h != lastHeight_) {
        // Stored before the signal: HelpCard answers by resizing this widget, which can lead back
        // here, and that pass then finds the height already known.
        lastHeight_ = h;
        emit heightChanged();
    }
    update();
}

void HelpComposer::resizeEvent(QResizeEvent*) {
    place();
}

bool HelpComposer::eventFilter(QObject* o, QEvent* e) {
    // The border's colour depends on the field's focus but is painted by this widget, which has to
    // be told to repaint.
    if (o == field_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) update();
    return QWidget::eventFilter(o, e);
}

void HelpComposer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 0, width(), 1), T::line());
    const QRectF box = boxRect();
    QPainterPath path;
    path.addRoundedRect(box, kBoxRadius, kBoxRadius);
    p.fillPath(path, faint(kBoxFill));
    p.setPen(QPen(field_->hasFocus() ? T::line2() : T::line(), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel of inset, with the radius cut to match, keeps the 1 pixel line inside the box.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kBoxRadius - 0.5, kBoxRadius - 0.5);
    if (send_->ready()) {
        // A child cannot paint outside its own rectangle, so the button's shadow is laid here. The
        // clip holds it within the box, and restore lifts the clip, which would otherwise cut away
        // the note below.
        p.save();
        p.setClipPath(path);
        CardShadow::paint(p, QRectF(send_->geometry()), HelpSendButton::kRadius,
                          T::brand(HelpSendButton::kShadowOpacity), HelpSendButton::kShadowBlur,
                          QPointF(0, HelpSendButton::kShadowDrop));
        p.restore();
    }
    p.setFont(Font::inter(kNote));
    p.setPen(T::muted());
    DrawnText::line(p, QRectF(0, box.bottom() + kSpacing, width(), helpNoteHeight()), Qt::AlignHCenter | Qt::AlignTop,
                    kHelpNote);
}

}  // namespace tavlen
