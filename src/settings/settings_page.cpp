/*
 * Keeps the settings page in step with the store. Both store signals end in `sync`, which compares
 * the wanted tabs, sub-page and identity with those last shown and rebuilds or reloads only where
 * they differ. The loads are coroutines that ask the store's records to read; the results are not
 * returned here but reach the cards through the signals of the shared `state_`.
 */
#include "settings/settings_page.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "design/a11y.h"
#include "design/breakpoints.h"
#include "design/btn.h"
#include "design/card_section.h"
#include "design/fonts.h"
#include "design/page_scroll.h"
#include "design/pill.h"
#include "design/pill_row.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/translation.h"
#include "settings/cache_card.h"
#include "settings/data_card.h"
#include "settings/delete_account_card.h"
#include "design/height_follower.h"
#include "settings/key_in_use_card.h"
#include "settings/keys_card.h"
#include "settings/limit_card.h"
#include "settings/logins_card.h"
#include "settings/memory_card.h"
#include "settings/profile_card.h"
#include "settings/providers_section.h"
#include "settings/security_check_card.h"
#include "settings/sessions_card.h"
#include "design/flow_layout.h"
#include "state/key_settings_record.h"
#include "state/security_record.h"
#include "state/store.h"

namespace tavlen {

SettingsPage::SettingsPage(Store& store, Menus& menus, QWidget* parent)
    : QWidget(parent), store_(store), menus_(menus) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new PageScroll(this);
    outer->addWidget(scroll_);

    auto* tabsBox = new QWidget;
    auto* tl = new QVBoxLayout(tabsBox);
    tl->setContentsMargins(0, 0, 0, int(kTabsBelow));
    tabRow_ = new PillRow(tabsBox);
    A11y::mark(tabRow_, QAccessible::PageTabList, QStringLiteral("Разделы"));
    tl->addWidget(tabRow_);
    scroll_->addWidget(tabsBox);

    cards_ = new QWidget;
    cardsCol_ = new QVBoxLayout(cards_);
    cardsCol_->setContentsMargins(0, 0, 0, 0);
    cardsCol_->setSpacing(0);
    scroll_->addWidget(cards_);

    state_.follow(store_.keySettings());
    state_.follow(store_.security());
    QPointer<SettingsPage> self(this);
    // A coroutine lambda reads its captures from the closure, not from its own frame, and this
    // closure lives in `state_`, which goes with the page. So `self` is used only up to the await;
    // code added after it would need a copy of its own.
    state_.reloadSettings = [self]() -> QCoro::Task<void> {
        if (self) co_await self->loadSettings();
    };
    state_.reloadSec = [self]() -> QCoro::Task<void> {
        if (self) co_await self->loadSec();
    };

    connect(&store_, &Store::subPageChanged, this, &SettingsPage::sync);
    connect(&store_, &Store::accountChanged, this, &SettingsPage::sync);
    sync();
}

const QList<std::pair<QString, QString>>& SettingsPage::tabTable() {
    // The table is made once, so it holds the untranslated keys; `buildTabs` passes them through
    // `L` each time it makes the pills.
    static const QList<std::pair<QString, QString>> table = {
        {QString(), QString::fromUtf8("Account and keys")},
        {QString::fromUtf8("providers"), QString::fromUtf8("Own providers")},
        {QString::fromUtf8("security"), QString::fromUtf8("Security")},
        {QString::fromUtf8("data"), QString::fromUtf8("Data and memory")},
    };
    return table;
}

QStringList SettingsPage::tabs() const {
    const auto& account = store_.account();
    const bool family = account && account->family.has_value();
    QStringList out;
    for (const auto& [id, title] : tabTable())
        if (!(family && id == QLatin1String("providers"))) out << id;
    return out;
}

std::optional<qint64> SettingsPage::keyId() const {
    const auto& account = store_.account();
    if (!account || !account->id) return std::nullopt;
    return *account->id;
}

// Key 42 on the security tab gives "security-42"; the first tab, whose id is empty, gives "--1"
// without a key.
QString SettingsPage::identity() const {
    const auto id = keyId();
    return store_.subPage() + QString::fromUtf8("-") + QString::number(id ? *id : -1);
}

void SettingsPage::sync() {
    const QStringList now = tabs();
    // `shownSub_` starts empty, just like the first tab's id, so comparing sub-pages alone could
    // miss the first build; `built_` forces it.
    const bool tabsChanged = !built_ || now != shownTabs_;
    if (tabsChanged) {
        shownTabs_ = now;
        buildTabs();
    }
    // Pill i belongs to `shownTabs_[i]`, as `buildTabs` made them in that order. A sub-page with
    // no tab shown leaves every pill inactive.
    for (int i = 0; i < pills_.size(); ++i) pills_[i]->setActive(store_.subPage() == shownTabs_.value(i));
    const QString id = identity();
    if (tabsChanged || store_.subPage() != shownSub_) {
        shownSub_ = store_.subPage();
        buildCards();
    }
    built_ = true;
    if (id != shownIdentity_) {
        // Stored before the load: the coroutine runs at once up to its first wait, and a `sync`
        // within that stretch would otherwise start a second load.
        shownIdentity_ = id;
        loadAll();
    }
}

void SettingsPage::buildTabs() {
    for (Pill* p : pills_) {
        p->hide();
        // The delete waits for the event loop, so a call that comes from a pill's own handler does
        // not destroy it midway. Hidden first, the old pill does not show beside the new ones
        // meanwhile.
        p->deleteLater();
    }
    pills_.clear();
    for (const QString& id : shownTabs_) {
        QString title;
        for (const auto& [tid, key] : tabTable())
            if (tid == id) title = L(key);
        QPointer<SettingsPage> self(this);
        auto* pill =
            new Pill(title, std::nullopt, store_.subPage() == id, std::nullopt, std::nullopt, false, [self, id] {
                // The click only asks the store to go; the pill turns active when `sync` sees the
                // new sub-page.
                if (self) self->store_.go(Page::settings, id);
            });
        pill->setAccessibleRole(QAccessible::PageTab);
        tabRow_->addWidget(pill);
        pills_ << pill;
    }
    tabRow_->updateGeometry();
}

void SettingsPage::buildCards() {
    while (QLayoutItem* item = cardsCol_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The button sat inside a card that is going. It is made again only for the first tab, so on
    // the others `mergeButton` gives null.
    merge_ = nullptr;
    const QString sub = store_.subPage();
    const auto& account = store_.account();
    if (sub == QLatin1String("providers")) {
        // The store can still name this sub-page for a family account, whose tab is hidden; the
        // column then stays empty.
        if (!account || !account->family) {
            cardsCol_->addWidget(new ProvidersSection(store_, menus_));
        }
    } else if (sub == QLatin1String("security")) {
        cardsCol_->addWidget(new SecurityCheckCard(state_));
        cardsCol_->addWidget(new SessionsCard(store_, state_));
        cardsCol_->addWidget(new LimitCard(store_, state_));
        cardsCol_->addWidget(new LoginsCard(state_));
    } else if (sub == QLatin1String("data")) {
        cardsCol_->addWidget(new MemoryCard(store_));
        cardsCol_->addWidget(new DataCard(store_));
        cardsCol_->addWidget(new DeleteAccountCard(store_));
    } else {
        // The first tab's empty id lands here, and so does any id not named above.
        cardsCol_->addWidget(new ProfileCard(store_, state_));
        cardsCol_->addWidget(new KeysCard(store_));
        cardsCol_->addWidget(new KeyInUseCard(store_));
        if (keyId()) cardsCol_->addWidget(new CacheCard(store_, state_));
        cardsCol_->addWidget(mergeCard());
    }
    // Cards made after the window measured itself have not heard its width:
    // tell them, as the window tells everything it holds.
    QEvent e(Breakpoints::changeEvent());
    // sendEvent delivers before it returns and takes no ownership, so one event on the stack
    // serves every widget. The search goes through all depths, so widgets nested in the cards hear
    // it too.
    for (QWidget* w : cards_->findChildren<QWidget*>()) QCoreApplication::sendEvent(w, &e);
    cards_->updateGeometry();
}

QWidget* SettingsPage::mergeCard() {
    auto* section = new CardSection(std::nullopt, std::nullopt, false, false);
    auto* flow = new QWidget;
    auto* wrap = new FlowLayout(flow, kMergeGap, Qt::AlignLeft, FlowLayout::Wide::fit);
    auto* text = new QWidget;
    auto* col = new QVBoxLayout(text);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(int(kMergeLineGap));
    auto* title = new TextBlock(L("Merge keys"), Font::inter(kMergeTitle, QFont::Medium), T::fg, text);
    auto* sub = new TextBlock(L("Move the balance of other keys onto this one: 1 token = 1 token, nothing lost."),
                              Font::inter(kMergeText), T::muted, text);
    HeightFollower::follow(sub);
    col->addWidget(title);
    col->addWidget(sub);
    wrap->addWidget(text);
    merge_ = new Btn(L("Merge"), BtnKind::outline, flow);
    QPointer<SettingsPage> self(this);
    merge_->setAction([self] {
        if (self) self->store_.go(Page::merge);
    });
    wrap->addWidget(merge_);
    HeightFollower::follow(flow);
    section->addWidget(flow);
    return section;
}

QCoro::Task<void> SettingsPage::loadAll() {
    QPointer<SettingsPage> self(this);
    co_await loadSettings();
    // The page may have been destroyed during the wait, and `this` would then dangle; only the
    // guarded pointer can tell.
    if (!self) co_return;
    co_await self->loadSec();
}

QCoro::Task<void> SettingsPage::loadSettings() {
    // `setKeyless` emits nothing, so it goes before the read: cards redrawn by the record's change
    // signal then see the right value.
    state_.setKeyless(!keyId());
    // The store reads them and files what the read and the writes decided.
    QCoro::Task<void> read = store_.keySettings().load();
    // Nothing of the page is touched after this wait, so no guard is needed here; a line added
    // below would need one.
    co_await std::move(read);
}

QCoro::Task<void> SettingsPage::loadSec() {
    // The store reads it and files what the read and the session writes decided.
    QCoro::Task<void> read = store_.security().load();
    // Serves both `loadAll` and the cards' retry, and like the settings load it leaves the page
    // alone once the wait is over.
    co_await std::move(read);
}

}  // namespace tavlen
