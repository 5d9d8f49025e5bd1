/*
 * Stacks a wrapping muted message above a small retry button that runs the callback given at
 * construction. The owner reports a running retry through `setBusy`, which passes it on to the
 * button.
 */
#include "settings/load_failure.h"

#include <QVBoxLayout>

#include "design/btn.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/translation.h"
#include "design/height_follower.h"

namespace tavlen {

LoadFailure::LoadFailure(const QString& text, std::function<void()> retry, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, int(kPadY), 0, int(kPadY));
    col->setSpacing(int(kGap));
    text_ = new TextBlock(text, Font::inter(kFont), T::muted, this);
    HeightFollower::follow(text_);
    col->addWidget(text_);
    retry_ = new Btn(L("Try again"), BtnKind::outline, this);
    retry_->setSmall(true);
    retry_->setIcon(Ph::arrowClockwise);
    // The callback stays with the button after construction, so whatever it captures must live as
    // long as the button can be pressed.
    retry_->setAction(std::move(retry));
    col->addWidget(retry_, 0, Qt::AlignLeft);
}

void LoadFailure::setBusy(bool on) {
    retry_->setBusy(on);
}

}  // namespace tavlen
