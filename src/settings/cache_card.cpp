/*
 * Builds the card where the key's prompt-cache mode is chosen and keeps it in step with the loaded
 * settings. The constructor lays out a spinner, a failure notice with a retry, and a body with one
 * pill and one box per entry of the modes table; sync then decides which of the three shows. A
 * tapped pill goes through save to the store's settings record. The card keeps no mode of its own:
 * it sets the highlight only in sync, from the settings that settingsChanged announces.
 */
#include "settings/cache_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/card_section.h"
#include "design/pill.h"
#include "design/spinner.h"
#include "service/translation.h"
#include "settings/cache_mode_box.h"
#include "design/height_follower.h"
#include "settings/load_failure.h"
#include "settings/settings_state.h"
#include "state/key_settings_record.h"
#include "state/store.h"

namespace tavlen {

CacheCard::CacheCard(Store& store, SettingsState& state, QWidget* parent)
    : QWidget(parent), store_(store), state_(state) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* section = new CardSection(L("Prompt caching"),
                                    // clang-format off
                                    L("Controls how we cache the repeated parts of requests (system prompt, tools, history). Reading from the cache is 10–20 times cheaper than regular input."),
                                    // clang-format on
                                    false, true);
    outer->addWidget(section);
    spinner_ = new Spinner;
    section->addWidget(spinner_);
    failure_ = new LoadFailure(L("Could not load the key settings"), [this] {
        // Busy from the press until the next sync clears it, whether the reload brought settings
        // or failed again.
        failure_->setBusy(true);
        if (state_.reloadSettings) state_.reloadSettings();
    });
    section->addWidget(failure_);

    body_ = new QWidget;
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* pillRow = new QHBoxLayout;
    pillRow->setSpacing(6);
    for (const Mode& m : modes()) {
        // A copy for the lambda, which runs on a tap long after this pass of the loop has ended.
        const QString id = m.id;
        auto* pill = new Pill(
            L(m.title), std::nullopt, false, std::nullopt, std::nullopt, true, [this, id] { save(id); }, body_);
        pill->setAccessibleRole(QAccessible::RadioButton);
        pills_ << pill;
        pillRow->addWidget(pill, 1);
    }
    col->addLayout(pillRow);
    col->addSpacing(int(kBoxesAbove));
    // Goes through the same table in the same order as the pills, so that one index means one mode
    // in modes(), pills_ and boxes_; sync relies on it.
    for (int i = 0; i < modes().size(); ++i) {
        const Mode& m = modes()[i];
        QString head = L(m.title);
        // In English the first head reads "Auto (recommended)."; a mode with an empty badge gets
        // just "Always.".
        if (!m.badge.isEmpty()) head += QString::fromUtf8(" (") + L(m.badge) + QString::fromUtf8(")");
        head += QString::fromUtf8(".");
        auto* box = new CacheModeBox(head, L(m.text), body_);
        HeightFollower::follow(box);
        boxes_ << box;
        if (i > 0) col->addSpacing(int(kBoxGap));
        col->addWidget(box);
    }
    section->addWidget(body_);
    connect(&state_, &SettingsState::settingsChanged, this, &CacheCard::sync);
    // The settings may have been loaded before the card was connected, so the first state is read
    // here and not awaited from a signal.
    sync();
}

// Built once, on the first call, and kept in English; the constructor translates each text where
// it shows it. The id is never translated: sync compares it with the settings' cacheMode and save
// passes it on.
const QList<CacheCard::Mode>& CacheCard::modes() {
    static const QList<Mode> table = {
        {QString::fromUtf8("auto"), QString::fromUtf8("Auto"), QString::fromUtf8("recommended"),
         QString::fromUtf8(
             "If your client (Claude Code, Cline, your own code) asks to cache the prompt, we honour it. If "
             "not, we place the cache ourselves where it pays off: long dialogs, tools, a big system "
             "prompt. Cuts the cost of repeated requests by up to 90%.")},
        {QString::fromUtf8("force"), QString::fromUtf8("Always"), QString(),
         QString::fromUtf8("The cache is set every time, even if your client does not ask for it. Good for long "
                           "identical system prompts and tools. The first request in a session costs a little more "
                           "(cache write), the next ones noticeably less.")},
        {QString::fromUtf8("off"), QString::fromUtf8("Off"), QString(),
         QString::fromUtf8("Caching is fully off for this key, including what your client sets. Every request is "
                           "processed from scratch. Choose this if prompts are always different: with repeated ones it "
                           "may cost more.")},
    };
    return table;
}

// Shows exactly one of the three parts: the body whenever settings are held, even if a later load
// failed; otherwise the failure notice or the spinner.
void CacheCard::sync() {
    const auto& settings = state_.settings();
    failure_->setBusy(false);
    failure_->setVisible(!settings && state_.settingsFailed());
    spinner_->setVisible(!settings && !state_.settingsFailed());
    body_->setVisible(settings.has_value());
    const QString mode = settings ? settings->cacheMode : QString();
    for (int i = 0; i < modes().size(); ++i) {
        // Without settings, or with a mode that the table lacks, no pill or box is active.
        const bool on = settings && modes()[i].id == mode;
        pills_[i]->setActive(on);
        boxes_[i]->setActive(on);
    }
}

// Asks the store's queue, so a card opened while an earlier save still runs reports it too.
bool CacheCard::saving() const {
    return store_.cacheModes().sending();
}

void CacheCard::save(const QString& id) {
    // Public, so it can be called while the body is hidden: with no settings loaded there is no
    // mode to change.
    if (!state_.settings()) return;
    store_.keySettings().chooseCacheMode(id);
}

}  // namespace tavlen
