#include "shell/rename_chat_sheet.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "design/a11y.h"
#include "design/btn.h"
#include "design/fonts.h"
#include "design/plain_label.h"
#include "design/show.h"
#include "design/t.h"
#include "design/t_field.h"
#include "state/store.h"

namespace tavlen {

RenameChatSheet::RenameChatSheet(Store& store, const QString& id, QWidget* parent)
    : QWidget(parent), store_(&store), id_(id) {
    setAccessibleName(QStringLiteral("Переименовать чат"));
    for (const ChatMeta& c : store.chats())
        if (c.id == id) shown_ = ChatMeta::shownTitle(c.title);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(int(kPad), int(kPad), int(kPad), int(kPad));
    lay->setSpacing(0);
    QFont titleFont = Font::inter(kTitleFont, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, kTitleTracking);
    auto* title = new PlainLabel(QStringLiteral("Переименовать чат"), titleFont, T::fg);
    A11y::mark(title, QAccessible::Heading);
    lay->addWidget(title);

    lay->addSpacing(int(kFieldTop));
    field_ = new TField(QStringLiteral("Название"));
    // The title as the list shows it: marks that would draw it reversed or
    // hide part of it are not there to edit.
    field_->setText(shown_);
    field_->onSubmit([this] { save(); });
    lay->addWidget(field_);

    lay->addSpacing(int(kButtonsTop));
    auto* row = new QHBoxLayout;
    row->setSpacing(int(kButtonGap));
    row->addStretch(1);
    cancel_ = new Btn(QStringLiteral("Отмена"), BtnKind::ghost);
    cancel_->setAction([this] { cancel(); });
    save_ = new Btn(QStringLiteral("Сохранить"), BtnKind::primary);
    save_->setAction([this] { save(); });
    row->addWidget(cancel_);
    row->addWidget(save_);
    lay->addLayout(row);

    // A chat that left the list can no longer be renamed.
    connect(&store, &Store::chatsChanged, this, [this] {
        if (!store_ || done_) return;
        for (const ChatMeta& c : store_->chats())
            if (c.id == id_) return;
        cancel();
    });
}

void RenameChatSheet::open(Store& store, QWidget* host, const QString& id) {
    Show* show = host ? Show::of(host) : nullptr;
    if (!show) return;
    QPointer<Store> guard(&store);
    QPointer<QWidget> back(host);
    show->sheet(
        [guard, id, back](QWidget* parent) -> QWidget* {
            if (!guard) return new QWidget(parent);
            auto* sheet = new RenameChatSheet(*guard, id, parent);
            sheet->back_ = back;
            return sheet;
        },
        QSize(kMinWidth, 0), QSize(kWidth, -1));
}

void RenameChatSheet::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // After the layer has taken the focus for itself as it opened.
    QPointer<QLineEdit> edit(field_->editor());
    QMetaObject::invokeMethod(
        this,
        [edit] {
            if (!edit || !edit->isVisible()) return;
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
        },
        Qt::QueuedConnection);
}

void RenameChatSheet::save() {
    if (done_) return;
    done_ = true;
    // Trimming and the empty check are the store's. A title saved as it
    // was shown keeps what it held that the field could not show.
    if (store_ && field_->text() != shown_) store_->rename(id_, field_->text());
    giveFocusBack();
    if (Show* show = Show::of(this)) show->closeSheet(this);
}

void RenameChatSheet::giveFocusBack() {
    // A menu opened by the pointer leaves nothing to go back to; without this
    // the focus would wander to the first control of the window.
    if (back_ && back_->isVisible() && back_->isEnabled()) back_->setFocus(Qt::OtherFocusReason);
}

void RenameChatSheet::cancel() {
    if (done_) return;
    done_ = true;
    giveFocusBack();
    if (Show* show = Show::of(this)) show->closeSheet(this);
}

void RenameChatSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath card;
    card.addRoundedRect(r, kRadius, kRadius);
    p.fillPath(card, T::card());
    p.setPen(QPen(T::line2(), 1));
    p.drawPath(card);
}

}  // namespace tavlen
