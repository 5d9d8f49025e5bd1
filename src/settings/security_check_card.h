#pragma once
#include <QList>
#include <QWidget>
#include <optional>

#include "service/json.h"
#include "model/key_settings.h"

namespace tavlen {

class SettingsState;
class Spinner;
class Rows;
class CheckRow;
class LoadFailure;

// Four checks of what protects the account and its balance: the sign-in
// without a password, the daily spending limit, the other signed-in
// devices, and keys kept as hashes. It reads the page's security report and
// key settings and changes nothing.
class SecurityCheckCard : public QWidget {
public:
    SecurityCheckCard(SettingsState& state, QWidget* parent = nullptr);

    // Sessions of the report whose "current" is not true.
    static int others(const J& sec);
    const QList<CheckRow*>& rows() const { return checks_; }
    Spinner* spinner() const { return spinner_; }

private:
    void sync();
    // The settings the checks read: the defaults for an account without a key id.
    std::optional<KeySettings> settings() const;

    SettingsState& state_;
    Spinner* spinner_;
    LoadFailure* failure_;
    Rows* rows_;
    QList<CheckRow*> checks_;
};

}  // namespace tavlen
