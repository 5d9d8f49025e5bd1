/*
 * Shows the sign-in part of the security report held by the shared settings state. The constructor
 * builds a spinner, a failure notice, an empty note and the list once, all in one section; `sync`
 * then only refills the list and switches their visibility. It runs once at the start and again on
 * each `secChanged`, so the card keeps no copy of the loading state.
 */
#include "settings/logins_card.h"

#include <QVBoxLayout>

#include "design/card_section.h"
#include "design/fonts.h"
#include "design/spinner.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/translation.h"
#include "design/height_follower.h"
#include "settings/load_failure.h"
#include "settings/logins_list.h"
#include "settings/settings_state.h"

namespace tavlen {

LoginsCard::LoginsCard(SettingsState& state, QWidget* parent) : QWidget(parent), state_(state) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto* section = new CardSection(L("Sign-in history"),
                                    // clang-format off
                                    L("The last 20 sign-ins to this account. If you see one that wasn't you, sign out the other devices and re-issue your keys."),
                                    // clang-format on
                                    false, true, nullptr, this);
    col->addWidget(section);
    spinner_ = new Spinner;
    empty_ = new TextBlock(L("No sign-ins recorded yet."), Font::inter(13.5), T::muted);
    list_ = new LoginsList;
    list_->setAccessibleName(L("Sign-in history"));
    HeightFollower::follow(list_);
    HeightFollower::follow(empty_);
    failure_ = new LoadFailure(L("Could not load the security report"), [this] {
        // The state's reload hook may be unset, and calling an empty `std::function` would throw.
        if (state_.reloadSec) state_.reloadSec();
    });
    section->addWidget(spinner_);
    section->addWidget(failure_);
    section->addWidget(empty_);
    section->addWidget(list_);
    connect(&state_, &SettingsState::secChanged, this, [this] { sync(); });
    sync();
}

void LoginsCard::sync() {
    const std::optional<J>& sec = state_.sec();
    const J logins = sec ? (*sec)["logins"] : J();
    // A missing report, or a `logins` value that is not an array, becomes an empty list, so the
    // rows of an earlier report are cleared.
    const QList<J> rows = logins.raw && logins.raw->isArray() ? logins.array() : QList<J>();
    list_->setLogins(rows);
    // Absence is ruled out first because it outranks failure: with no report and `secAbsent` true,
    // the empty note shows alone, without spinner or retry.
    const bool absent = !sec && state_.secAbsent();
    // A failed read shows beside the report read before, which stays.
    const bool failed = !absent && state_.secFailed();
    spinner_->setVisible(!sec && !failed && !absent);
    failure_->setVisible(failed);
    empty_->setVisible((sec && rows.isEmpty()) || absent);
    list_->setVisible(sec && !rows.isEmpty());
}

}  // namespace tavlen
