#pragma once
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

#include "settings/settings_state.h"

class QVBoxLayout;

namespace tavlen {

class Store;
class Menus;
class PageScroll;
class PillRow;
class Pill;
class Btn;

// The settings page: a row of tabs, and under it the cards of the tab that
// Store's sub-page names. The page shares the settings of the key in use
// (read and written by the store's `KeySettingsRecord`, which it asks) and
// the security report it loads with the cards through its SettingsState.
// Both loads run again when the tab or the key changes; a reply that
// arrives after a newer load began is dropped. The report is not kept
// between visits.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kTabsBelow = 14;
    static constexpr qreal kMergeGap = 12, kMergeLineGap = 4, kMergeTitle = 18, kMergeText = 14;

    SettingsPage(Store& store, Menus& menus, QWidget* parent = nullptr);

    // (id, English title key) of every tab, in display order.
    static const QList<std::pair<QString, QString>>& tabTable();
    // The ids of the tabs shown: an account of a family has no own providers.
    QStringList tabs() const;
    // The id of the signed-in account, when it has one.
    std::optional<qint64> keyId() const;
    // What the loads belong to: the sub-page, "-", and the key id (or -1).
    QString identity() const;

    SettingsState& state() { return state_; }
    const QList<Pill*>& tabPills() const { return pills_; }
    // The column that holds the cards of the shown tab.
    QWidget* cards() const { return cards_; }
    Btn* mergeButton() const { return merge_; }

private:
    void sync();
    void buildTabs();
    void buildCards();
    QWidget* mergeCard();
    // The settings, then the security report.
    QCoro::Task<void> loadAll();
    QCoro::Task<void> loadSettings();
    QCoro::Task<void> loadSec();

    Store& store_;
    Menus& menus_;
    SettingsState state_;
    PageScroll* scroll_;
    PillRow* tabRow_ = nullptr;
    QList<Pill*> pills_;
    QStringList shownTabs_;
    QWidget* cards_ = nullptr;
    QVBoxLayout* cardsCol_ = nullptr;
    Btn* merge_ = nullptr;
    QString shownIdentity_;
    QString shownSub_;
    bool built_ = false;
};

}  // namespace tavlen
