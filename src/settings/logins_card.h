#pragma once
#include <QWidget>
#include <optional>

#include "service/json.h"

namespace tavlen {

class LoadFailure;
class LoginsList;
class SettingsState;
class Spinner;
class TextBlock;

// The recent sign-ins to the account from the page's security reply: a
// spinner until the page has it (a failure with a retry when its load
// failed), a note when there are none, else one row per sign-in in the
// order the service sends them.
class LoginsCard : public QWidget {
public:
    explicit LoginsCard(SettingsState& state, QWidget* parent = nullptr);

    Spinner* spinner() const { return spinner_; }
    TextBlock* emptyNote() const { return empty_; }
    LoadFailure* failure() const { return failure_; }
    LoginsList* list() const { return list_; }

private:
    void sync();

    SettingsState& state_;
    Spinner* spinner_;
    LoadFailure* failure_;
    TextBlock* empty_;
    LoginsList* list_;
};

}  // namespace tavlen
