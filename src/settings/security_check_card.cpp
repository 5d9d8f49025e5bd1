/*
 * Turns the key settings and the security report into a list of passed and failed checks. The
 * constructor makes the spinner, the failure notice and the rows box once; `sync` then picks which
 * of them show and builds the check rows anew at each change signal of the state. Rows wait until
 * the settings are there and the report is either there or known to be absent.
 */
#include "settings/security_check_card.h"

#include <QVBoxLayout>

#include "design/card_section.h"
#include "design/hairline.h"
#include "design/spinner.h"
#include "service/fmt.h"
#include "service/translation.h"
#include "settings/check_row.h"
#include "settings/load_failure.h"
#include "settings/rows.h"
#include "settings/settings_state.h"

namespace tavlen {

SecurityCheckCard::SecurityCheckCard(SettingsState& state, QWidget* parent) : QWidget(parent), state_(state) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* section =
        new CardSection(L("Security check"), L("What protects your account and balance right now."), true, true);
    outer->addWidget(section);
    spinner_ = new Spinner;
    section->addWidget(spinner_);
    failure_ = new LoadFailure(L("Could not load the security report"), [this] {
        failure_->setBusy(true);
        // Only a read that failed runs again: with good settings and a failed report, just the
        // report is asked for. Calling an empty std::function throws, hence the second test.
        if (state_.settingsFailed() && state_.reloadSettings) state_.reloadSettings();
        if (state_.secFailed() && state_.reloadSec) state_.reloadSec();
    });
    section->addWidget(failure_);
    rows_ = new Rows;
    section->addWidget(rows_);
    connect(&state_, &SettingsState::secChanged, this, &SecurityCheckCard::sync);
    connect(&state_, &SettingsState::settingsChanged, this, &SecurityCheckCard::sync);
    // The signals tell only of later changes, so what the state already holds is drawn here, once
    // the widgets `sync` touches exist.
    sync();
}

// Counts as `SessionsCard::others` does: three sessions, one of them current, give 2. Keep the two
// alike, or this check and that card's sign-out button can disagree.
int SecurityCheckCard::others(const J& sec) {
    int n = 0;
    for (const J& s : sec["sessions"].array())
        if (!s["current"].boolean()) ++n;
    return n;
}

std::optional<KeySettings> SecurityCheckCard::settings() const {
    if (state_.keyless()) return KeySettings{};
    return state_.settings();
}

void SecurityCheckCard::sync() {
    const auto settings = this->settings();
    const auto& sec = state_.sec();
    const bool absent = !sec && state_.secAbsent();
    // A settings failure counts only while there are no settings; a report failure counts even
    // beside an older report, so `failed` and `ready` can both be true.
    const bool failed = (!absent && state_.secFailed()) || (!settings && state_.settingsFailed());
    const bool ready = (sec || absent) && settings;
    failure_->setBusy(state_.secLoading());
    // A failed read of the report shows beside the checks of the one read
    // before, which stays.
    failure_->setVisible(failed);
    spinner_->setVisible(!ready && !failed);
    rows_->clear();
    // `checks_` holds bare pointers to the rows, and `add` takes its emptiness to mean "first
    // row", so it is emptied together with `rows_`.
    checks_.clear();
    rows_->setVisible(ready);
    if (!ready) return;
    // Without a report (an account signed in with a key) the checks that
    // read it are left out; the limit and the keys still speak.
    const J report = sec ? *sec : J();
    const bool github = report["profile"]["provider"].str().value_or(QString()) == QLatin1String("github");
    const int others = SecurityCheckCard::others(report);
    const std::optional<double> limit = settings->dailyLimit;
    auto add = [this](bool ok, const QString& title, const QString& text) {
        // Four checks get three lines between them; without a report, two checks get one.
        if (!checks_.isEmpty()) rows_->addWidget(new Hairline);
        auto* row = new CheckRow(ok, title, text);
        checks_ << row;
        rows_->addWidget(row);
    };
    if (!absent)
        add(true, L("Sign-in without a password"),
        // clang-format off
        github ? L("You sign in with GitHub, Tavlen keeps no password. Turn on two-factor authentication in GitHub: it then protects Tavlen too.")
               // clang-format on
               // clang-format off
               : L("You sign in with Google, Tavlen keeps no password. Turn on 2-Step Verification in your Google account: it then protects Tavlen too."));
    // clang-format on
    if (limit)
        add(true, L("Daily spending limit is on"),
            L("The key in use spends at most {n} tokens per 24 hours, even if it leaks.", {{"n", Fmt::nf(*limit, 0)}}));
    else
        add(false, L("No daily spending limit"),
            L("If the key leaks, someone can spend the whole balance. Set a limit below."));
    if (!absent && others > 0)
        add(false, L("Signed in on {n} more devices", {{"n", others}}),
            L("Check the list below and end the sessions you don't recognise."));
    else if (!absent)
        add(true, L("Only this device is signed in"), L("No other browsers have access to the cabinet."));
    // Reads no state, so every ready card ends with this row.
    add(true, L("Keys are stored as hashes"),
        // clang-format off
        L("We keep only a fingerprint of each key, so nobody can read it from our database. A lost key can't be shown again, only re-issued."));
    // clang-format on
}

}  // namespace tavlen
