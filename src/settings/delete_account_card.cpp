/*
 * Guards the deletion of the account behind a typed word. The field's text is mirrored in word_,
 * and sync derives the card's visibility and the button's state from that word, the account and
 * the deletion's busy flag. Enter and the button both lead to remove, which hands the work to the
 * store's deletion record; the card keeps no progress itself.
 */
#include "settings/delete_account_card.h"

#include <QVBoxLayout>
#include <algorithm>

#include "design/card_section.h"
#include "design/t_field.h"
#include "service/translation.h"
#include "settings/delete_account_button.h"
#include "settings/flow_row.h"
#include "settings/trim_blanks.h"
#include "state/deletion_record.h"
#include "state/store.h"

namespace tavlen {

// Goes through the translation, so the placeholder and the comparison both use the word of the
// interface language.
QString DeleteAccountCard::confirmationWord() {
    return L("DELETE");
}

bool DeleteAccountCard::matches(const QString& typed) {
    // Case and outer blanks don't matter: with the English word, " delete " matches, while "delet"
    // or an empty field doesn't.
    return trimBlanks(typed).toUpper() == confirmationWord().toUpper();
}

DeleteAccountCard::DeleteAccountCard(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    section_ = new CardSection(L("Delete account"),
                               // clang-format off
        L("Deletes the account, all chats, memory, devices and sign-in history, here and in this browser. Your keys are only unlinked: they keep their balance and keep working in the API, and you can link them to a new account."),
                               // clang-format on
                               false, true, nullptr, this);
    col->addWidget(section_);

    auto* row = new FlowRow(8);
    field_ = new TField(L("Type {word} to confirm", {{"word", confirmationWord()}}));
    // 260 wide, or as wide as the placeholder needs to be read whole.
    field_->setFixedWidth(std::max(kFieldWidth, field_->placeholderWidth()));
    field_->onChange([this](const QString& t) {
        word_ = t;
        sync();
    });
    field_->onSubmit([this] {
        // Enter doesn't pass through the button, so its dimming can't stop this path and the word
        // and busy state are tested here again.
        if (matches(word_) && !busy()) remove();
    });
    button_ = new DeleteAccountButton(L("Delete account"));
    button_->setAction([this] {
        if (matches(word_) && !busy()) remove();
    });
    row->add(field_);
    row->add(button_);
    section_->addWidget(row);

    connect(&store_, &Store::accountChanged, this, [this] { sync(); });
    // Busy also changes without any typing, when a deletion starts or ends, and the button must
    // follow.
    connect(&store_.deletion(), &DeletionRecord::busyChanged, this, [this] { sync(); });
    sync();
}

void DeleteAccountCard::sync() {
    const auto& a = store_.account();
    // Only an account that signed in through the web page can be deleted here.
    const bool want = a.has_value() && a->profile.has_value();
    // Shown only with a parent, since Qt would open a parentless widget as a window of its own.
    if (!want)
        hide();
    else if (parentWidget() && isHidden())
        show();
    button_->setDimmed(!matches(word_) || busy());
}

// Read from the store's record, so a card built while a deletion runs starts with its button
// dimmed.
bool DeleteAccountCard::busy() const {
    return store_.deletion().busy();
}

// Tests nothing itself: a caller must first check the typed word and busy, as both handlers above
// do.
void DeleteAccountCard::remove() {
    store_.deletion().remove();
}

}  // namespace tavlen
