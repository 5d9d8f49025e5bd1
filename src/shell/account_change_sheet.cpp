#include "shell/account_change_sheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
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
    retry_ = new Btn(L("Try again"), BtnKind::primary);
    retry_->setAction([this] { store_.retryChange(); });
    lay->addWidget(retry_, 0, Qt::AlignRight);

    connect(&store_, &Store::changingChanged, this, &AccountChangeSheet::sync);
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
    const bool hadFocus = retry_->hasFocus();
    // The retry goes while the next account is read again: the keyboard
    // stays in the layer, never falls through to the window under it.
    if (!failure && hadFocus && parentWidget()) parentWidget()->setFocus(Qt::OtherFocusReason);
    retry_->setVisible(bool(failure));
    // The retry, once offered, has the keyboard, so Return answers it; the
    // layer names itself by the title again for a reader.
    if (failure && !hadFocus && parentWidget()) {
        const QWidget* f = QApplication::focusWidget();
        if (!f || f == parentWidget() || parentWidget()->isAncestorOf(f)) retry_->setFocus(Qt::OtherFocusReason);
    }
    updateGeometry();
    if (auto* layer = qobject_cast<SheetLayer*>(parentWidget())) {
        layer->refit();
        ReaderText::changed(layer);
    }
}

void AccountChangeSheet::paintEvent(QPaintEvent*) {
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
