#pragma once
#include <QWidget>
#include <optional>

#include "service/json.h"

namespace tavlen {

class LoginsList;
class Spinner;
class TextBlock;

// The recent sign-ins to the account from the page's security reply: a
// spinner until the page has it, a note when there are none, else one row
// per sign-in in the order the service sends them.
class LoginsCard : public QWidget {
public:
    explicit LoginsCard(QWidget* parent = nullptr);
    void setSec(const std::optional<J>& sec);

    Spinner* spinner() const { return spinner_; }
    TextBlock* emptyNote() const { return empty_; }
    LoginsList* list() const { return list_; }

private:
    Spinner* spinner_;
    TextBlock* empty_;
    LoginsList* list_;
};

}  // namespace tavlen
