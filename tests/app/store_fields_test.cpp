#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "engine/chat_session.h"
#include "model/chat_mode.h"
#include "model/page.h"
#include "service/paths.h"
#include "model/web_page.h"
#include "state/store.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

// Each test gets its own preferences file and data folder.
class StoreFields : public ::testing::Test {
protected:
    QVariant pref(const QString& key) { return Paths::prefs().value(key); }
    static Account accountWithScope(std::optional<QString> scope) {
        Account a;
        a.scope = std::move(scope);
        return a;
    }
    QTemporaryDir root;
    PathsRootGuard rootSet{root.path()};
};

}  // namespace

TEST_F(StoreFields, StartsWithTheDefaults) {
    Store store;
    EXPECT_EQ(store.phase(), Store::Phase::loading);
    EXPECT_FALSE(store.account());
    EXPECT_EQ(store.model(), "claude-sonnet-5-5");
    EXPECT_EQ(store.mode(), ChatMode::balanced);
    EXPECT_EQ(store.page(), Page::code);
    EXPECT_TRUE(store.chatsOpen());
    EXPECT_TRUE(store.sidebarOpen());
    EXPECT_DOUBLE_EQ(store.sidebarWidth(), 256.0);
    EXPECT_FALSE(store.library().dir());
    EXPECT_FALSE(store.workspace().repo());
    EXPECT_FALSE(store.session().currentId());
    EXPECT_EQ(store.session().created(), 0);
    // Construction writes nothing.
    EXPECT_TRUE(Paths::prefs().allKeys().isEmpty());
}

TEST_F(StoreFields, SidebarPreferencesAreReadOnlyWithTheirType) {
    struct Case {
        QVariant open, width;
        bool expectOpen;
        double expectWidth;
    } cases[] = {
        {false, 300, false, 300.0},
        {QVariant(), 300.5, true, 300.5},
        {"false", "300", true, 256.0},  // strings are not Booleans or numbers
        {true, QVariant(), true, 256.0},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        Paths::setRootForTests(dir.path());
        if (c.open.isValid()) Paths::prefs().setValue("sidebarOpen", c.open);
        if (c.width.isValid()) Paths::prefs().setValue("sidebarWidth", c.width);
        Paths::prefs().sync();
        Paths::setRootForTests(dir.path());  // read back from disk
        Store store;
        EXPECT_EQ(store.sidebarOpen(), c.expectOpen) << c.open.toString().toStdString();
        EXPECT_DOUBLE_EQ(store.sidebarWidth(), c.expectWidth) << c.width.toString().toStdString();
    }
}

TEST_F(StoreFields, SidebarChangesAreWrittenAlways) {
    Store store;
    store.setSidebarOpen(false);
    store.setSidebarWidth(123.25);
    EXPECT_EQ(pref("sidebarOpen").typeId(), QMetaType::Bool);
    EXPECT_FALSE(pref("sidebarOpen").toBool());
    EXPECT_DOUBLE_EQ(pref("sidebarWidth").toDouble(), 123.25);
    // Unbounded: bounding is the drag handle's business.
    store.setSidebarWidth(5000);
    EXPECT_DOUBLE_EQ(pref("sidebarWidth").toDouble(), 5000);
}

TEST_F(StoreFields, PerAccountPreferencesFollowTheScope) {
    Store store;
    // No account: the choice lives in memory only.
    store.setModel("m-free");
    store.setMode(ChatMode::deep);
    store.setChatsOpen(false);
    EXPECT_TRUE(Paths::prefs().allKeys().isEmpty());
    // An account without a scope writes nothing either.
    store.setAccount(accountWithScope(std::nullopt));
    store.setModel("m-none");
    EXPECT_TRUE(Paths::prefs().allKeys().isEmpty());

    store.setAccount(accountWithScope("a"));
    store.setMode(ChatMode::quick);
    store.setModel("m-a");
    store.setChatsOpen(false);
    store.setAccount(accountWithScope("b"));
    store.setMode(ChatMode::research);
    EXPECT_EQ(pref("mode.a").toString(), "quick");
    EXPECT_EQ(pref("mode.b").toString(), "research");
    EXPECT_EQ(pref("model.a").toString(), "m-a");
    EXPECT_EQ(pref("chatsOpen.a").typeId(), QMetaType::Bool);
    EXPECT_FALSE(pref("chatsOpen.a").toBool());
    EXPECT_FALSE(Paths::prefs().contains("model.b"));

    // Setting the same id again writes it again (a removed key comes back).
    Paths::prefs().remove("model.b");
    store.setModel(store.model());
    EXPECT_EQ(pref("model.b").toString(), "m-a");
}

TEST_F(StoreFields, EverySetterAnnouncesItsChange) {
    Store store;
    int page = 0, draft = 0, focus = 0;
    QObject::connect(&store, &Store::pageChanged, [&] { ++page; });
    QObject::connect(&store, &Store::draftChanged, [&] { ++draft; });
    QObject::connect(&store, &Store::focusComposerChanged, [&] { ++focus; });
    store.setPage(Page::faq);
    store.setPage(Page::faq);
    store.setDraft("x");
    store.setFocusComposer(1);
    EXPECT_EQ(page, 2);
    EXPECT_EQ(draft, 1);
    EXPECT_EQ(focus, 1);
}

TEST(PageAndMode, RawValuesAreExact) {
    EXPECT_EQ(Pages::fromRaw("settings"), Page::settings);
    EXPECT_EQ(Pages::fromRaw("faq"), Page::faq);
    EXPECT_FALSE(Pages::fromRaw("Settings"));
    EXPECT_FALSE(Pages::fromRaw("code "));
    EXPECT_EQ(Pages::all().size(), 10);
    for (Page p : Pages::all()) EXPECT_EQ(Pages::fromRaw(Pages::rawValue(p)), p);
    EXPECT_EQ(Pages::title(Page::library), "Библиотека");
    EXPECT_EQ(Pages::icon(Page::merge), "unite");
    EXPECT_EQ(ChatModes::rawValue(ChatMode::balanced), "balanced");
    EXPECT_EQ(ChatModes::fromRaw("deep"), ChatMode::deep);
    EXPECT_FALSE(ChatModes::fromRaw("Deep"));
    EXPECT_EQ(WebPages::page(WebPage::extensions), Page::extensions);
    EXPECT_EQ(WebPages::all().first(), WebPage::overview);
}

TEST(Records, EqualityComparesEveryField) {
    Message a;
    a.id = "1";
    a.thumbs = {QByteArray("abc")};
    Message b = a;
    EXPECT_EQ(a, b);
    b.thumbs = {QByteArray("abd")};
    EXPECT_NE(a, b);

    Attachment x;
    x.text = std::nullopt;
    Attachment y = x;
    y.text = QString("");
    EXPECT_NE(x, y);  // absent and empty differ
}

TEST(DemoMode, OnlyTheExactValueOneCounts) {
    const EnvGuard restored{"TAVLEN_DEMO"};
    for (const char* v : {"1", "login", "", "true", "0"}) {
        qputenv("TAVLEN_DEMO", v);
        EXPECT_EQ(Store::demoMode(), QByteArray(v) == "1") << v;
    }
    qunsetenv("TAVLEN_DEMO");
    EXPECT_FALSE(Store::demoMode());
}

TEST(TopUp, IsAnAbsoluteAddress) {
    EXPECT_TRUE(Store::topUp().isValid());
    EXPECT_FALSE(Store::topUp().isRelative());
}
