/*
 * Shows what is going on while the account changes: progress, a failure with a retry, or a button
 * that brings back the question about waiting. The constructor builds the widgets with empty texts
 * and connects two store signals to `sync`, which works out texts, spinner and buttons afresh from
 * the store. The buttons only call the store and leave the card as it is until a signal arrives. A
 * full pass of `sync` ends by refitting the parent layer, since the texts and buttons may have
 * changed the height.
 */
#include "shell/account_change_sheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/a11y.h"
#include "design/btn.h"
#include "design/fonts.h"
#include "design/plain_label.h"
#include "design/sheet_layer.h"
#include "design/spinner.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

AccountChangeSheet::AccountChangeSheet(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(int(kPad), int(kPad), int(kPad), int(kPad));
    lay->setSpacing(0);
    QFont titleFont = Font::inter(kTitleFont, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, kTitleTracking);
    title_ = new PlainLabel(QString(), titleFont, T::fg, true);
    A11y::mark(title_, QAccessible::Heading);
    lay->addWidget(title_);

    lay->addSpacing(int(kDetailTop));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    spinner_ = new Spinner;
    row->addWidget(spinner_, 0, Qt::AlignTop);
    detail_ = new TextBlock(QString(), Font::inter(kDetailFont), T::muted);
    row->addWidget(detail_, 1);
    lay->addLayout(row);

    lay->addSpacing(int(kButtonTop));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    now_ = new Btn(QString(), BtnKind::danger);
    now_->setAction([this] { store_.askChangeWaitAgain(); });
    buttons->addWidget(now_);
    retry_ = new Btn(L("Try again"), BtnKind::primary);
    retry_->setAction([this] { store_.retryChange(); });
    buttons->addWidget(retry_);
    lay->addLayout(buttons);

    connect(&store_, &Store::changingChanged, this, &AccountChangeSheet::sync);
    // The wait's question comes and goes above the sign.
    connect(&store_, &Store::askChanged, this, &AccountChangeSheet::sync);
    // Fills the card without waiting for a signal. The title is still empty here, so the early
    // return in `sync` cannot apply and the card gets its texts in any case.
    sync();
}

QString AccountChangeSheet::title() const {
    return title_->text();
}

void AccountChangeSheet::sync() {
    // The change has ended: the sign goes with the window it stood over, and
    // says nothing more on its way.
    if (!store_.changing() && !title_->text().isEmpty()) return;
    const std::optional<QString>& failure = store_.changeFailure();
    const bool signingOut = store_.changing() == Store::Leaving::signOut;
    // A failure takes precedence over the kind of change; without one, everything but signing out
    // is described as switching the key.
    if (failure) {
        title_->setText(L("Could not open the account"));
        detail_->setText(*failure);
    } else if (signingOut) {
        title_->setText(L("Signing out…"));
        detail_->setText(L("The sign-in screen opens once the service answers."));
    } else {
        title_->setText(L("Switching the key…"));
        detail_->setText(L("The window opens under the chosen key once the service answers."));
    }
    spinner_->setVisible(!failure);
    now_->setTitle(signingOut ? L("Sign out now") : L("Switch now"));
    // A button that goes while it has the keyboard leaves it in the layer,
    // never to the window under it; one that comes, while the keyboard is
    // in the layer, takes it, so Return answers it.
    const auto offer = [this](Btn* b, bool on) {
        // Read before anything changes. Hiding a focused widget makes Qt pass the focus on by
        // itself, so the move to the parent also has to come before `setVisible`.
        const bool had = b->hasFocus();
        if (!on && had && parentWidget()) parentWidget()->setFocus(Qt::OtherFocusReason);
        b->setVisible(on);
        const QWidget* f = QApplication::focusWidget();
        if (on && !had && parentWidget() && (!f || f == parentWidget() || parentWidget()->isAncestorOf(f)))
            b->setFocus(Qt::OtherFocusReason);
    };
    // Held back while the question itself is open, so the two are not offered together. One button
    // needs a failure and the other its absence, so at most one shows. When a failure arrives
    // while this one has the keyboard, the focus goes to the layer here and on to the retry button
    // in the next call.
    offer(now_, !failure && store_.changeWaitOverdue() && !store_.ask());
    offer(retry_, bool(failure));
    // Has to follow the changes of text and visibility, because the layer is fitted to the card as
    // it now stands.
    updateGeometry();
    if (auto* layer = qobject_cast<SheetLayer*>(parentWidget())) {
        layer->refit();
        ReaderText::changed(layer);
    }
}

void AccountChangeSheet::paintEvent(QPaintEvent*) {
    SheetLayer::paintCard(this);
}

}  // namespace tavlen
