#pragma once
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "service/json.h"
#include "model/key_settings.h"
#include "state/key_settings_record.h"
#include "state/security_record.h"

namespace tavlen {

// What the settings page hands to several cards: the settings of the key in
// use and the account's security report. Cards read it and redraw on its
// signals. Both are the store's (`KeySettingsRecord`, `SecurityRecord`,
// which read and write them): once the state follows a record it shows what
// the record files, and every card sees a change at once. A failed load is
// kept as a flag next to the missing value, so a card can say so and offer
// `retry…` instead of turning forever.
class SettingsState : public QObject {
    Q_OBJECT
public:
    using Reload = std::function<QCoro::Task<void>()>;

    explicit SettingsState(QObject* parent = nullptr) : QObject(parent) {}

    // From now on the key's settings are the record's.
    void follow(KeySettingsRecord& record) {
        record_ = &record;
        connect(&record, &KeySettingsRecord::changed, this, &SettingsState::settingsChanged);
        Q_EMIT settingsChanged();
    }

    // From now on the security report is the record's.
    void follow(SecurityRecord& record) {
        security_ = &record;
        connect(&record, &SecurityRecord::changed, this, &SettingsState::secChanged);
        Q_EMIT secChanged();
    }

    // None until the first load finished, and after a failed one.
    const std::optional<KeySettings>& settings() const { return record_ ? record_->settings() : settings_; }
    void setSettings(std::optional<KeySettings> v) {
        if (record_) return record_->setSettings(std::move(v));
        settings_ = std::move(v);
        Q_EMIT settingsChanged();
    }
    // The last load of the settings failed; it is cleared by the next success.
    bool settingsFailed() const { return record_ ? record_->failed() : settingsFailed_; }
    void setSettingsFailed(bool v) {
        settingsFailed_ = v;
        Q_EMIT settingsChanged();
    }
    // The account has no key id: the page loads no settings, and the checks
    // that read them see the defaults.
    bool keyless() const { return keyless_; }
    void setKeyless(bool v) { keyless_ = v; }

    // The whole reply of "/api/account/security"; none until it loaded.
    const std::optional<J>& sec() const { return security_ ? security_->report() : sec_; }
    void setSec(std::optional<J> v) {
        sec_ = std::move(v);
        Q_EMIT secChanged();
    }
    bool secFailed() const { return security_ ? security_->failed() : secFailed_; }
    // A read of the report is on its way.
    bool secLoading() const { return security_ && security_->loading(); }
    void setSecFailed(bool v) {
        secFailed_ = v;
        Q_EMIT secChanged();
    }
    // The account has no sign-in profile (it signed in with a key): there
    // is no report to load, and the cards that read it say so instead of
    // waiting for it.
    bool secAbsent() const { return security_ ? security_->absent() : secAbsent_; }
    void setSecAbsent(bool v) {
        if (secAbsent_ == v) return;
        secAbsent_ = v;
        Q_EMIT secChanged();
    }

    // The page's loads, for the retry of a failed load.
    Reload reloadSettings;
    Reload reloadSec;

Q_SIGNALS:
    void settingsChanged();
    void secChanged();

private:
    QPointer<KeySettingsRecord> record_;
    QPointer<SecurityRecord> security_;
    std::optional<KeySettings> settings_;
    bool settingsFailed_ = false;
    bool keyless_ = false;
    std::optional<J> sec_;
    bool secFailed_ = false;
    bool secAbsent_ = false;
};

}  // namespace tavlen
