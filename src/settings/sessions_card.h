#pragma once
#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>

#include "service/json.h"

namespace tavlen {

class Store;
class SettingsState;
class Spinner;
class Rows;
class Btn;
class TextBlock;
class LoadFailure;

// The browser sessions signed in to the account: one can be ended, or every
// one but this device's after a question. The store's `SecurityRecord`
// makes the writes and reads the report again after one; the card shows
// the report the page's state holds. A session without a usable id offers
// no End.
class SessionsCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRowGap = 8, kRowPadY = 10, kLineGap = 2, kDeviceFont = 14, kBadgeFont = 11;
    static constexpr qreal kDetailFont = 12.5, kLegacyAbove = 8, kLegacyFont = 13;

    SessionsCard(Store& store, SettingsState& state, QWidget* parent = nullptr);

    // Sessions of the report whose "current" is not true.
    static int others(const J& sec);
    // The second line of a session row.
    static QString detail(const J& session);

    bool busy() const;
    Btn* signOutButton() const { return signOut_; }
    const QList<Btn*>& endButtons() const { return ends_; }
    const QList<QWidget*>& rowWidgets() const { return rowWidgets_; }
    TextBlock* legacyNote() const { return legacy_; }
    Spinner* spinner() const { return spinner_; }
    // Stands in for the list of an account signed in with a key, which has
    // no browser sessions to list.
    TextBlock* noneLine() const { return none_; }

private:
    void sync();
    void syncButtons();
    QWidget* row(const J& session);

    Store& store_;
    SettingsState& state_;
    Btn* signOut_;
    Spinner* spinner_;
    LoadFailure* failure_;
    TextBlock* none_;
    Rows* rows_;
    TextBlock* legacy_;
    QList<Btn*> ends_;
    QList<QWidget*> rowWidgets_;
    // The sessions the rows were made from, and whether they were made.
    std::optional<QJsonValue> rowsFrom_;
    bool rowsMade_ = false;
};

}  // namespace tavlen
