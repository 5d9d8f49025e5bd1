/*
 * Checks the demo mode, in which environment variables make the store fill itself with a fixed set
 * of chats, models and pictures without asking the service. The variables and the folder behind
 * Paths belong to the whole process, so the fixture clears them before a test and its guards put
 * them back afterwards. A test sets its variables first and then builds a Store, because the store
 * already looks at the mode while it is being built. It then calls start(), or demo() to fill the
 * set directly. The last test holds the README's table against the values the code accepts.
 */
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <set>

#include "engine/chat_session.h"
#include "design/theme.h"
#include "engine/demo_data.h"
#include "service/paths.h"
#include "settings/settings_page.h"
#include "state/store.h"
#include "support/shared_state.h"
#include "support/source_dir.h"

using namespace tavlen;

namespace {

// Sets the demo's environment for one test and restores it afterwards.
class StoreDemo : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears any value set in the developer's own shell, which could otherwise open another
        // page or start the agent run.
        for (const char* v : kVars) qunsetenv(v);
        qputenv("TAVLEN_DEMO", "1");
    }
    static constexpr const char* kVars[] = {"TAVLEN_DEMO",       "TAVLEN_TAB",        "TAVLEN_PICTURE",
                                            DemoData::kAgentVar, DemoData::kEmptyVar, DemoData::kSubVar,
                                            "TAVLEN_PROBE"};
    // Members are built before SetUp runs, so the guard exists before the first variable is
    // changed.
    ProgramEnvGuard envBack;
    QTemporaryDir root;
    PathsRootGuard rootSet{root.path()};
};

QStringList ids(const QList<Message>& messages) {
    QStringList out;
    for (const Message& m : messages) out << m.id;
    return out;
}

}  // namespace

TEST_F(StoreDemo, StartFillsTheSetWithoutTheService) {
    Store store;
    QCoro::waitFor(store.start());
    EXPECT_EQ(store.phase(), Store::Phase::signedIn);
    ASSERT_TRUE(store.account());
    EXPECT_EQ(store.account()->scope, QString("a0"));
    EXPECT_EQ(store.account()->balance, 1284500);
    EXPECT_EQ(store.models().size(), 6);
    EXPECT_EQ(store.chats().size(), 4);
    EXPECT_EQ(store.chats()[3].id, "d3");
    // Only the distance between two chats is compared, so the test does not depend on the absolute
    // times.
    EXPECT_DOUBLE_EQ(*store.chats()[0].updatedAt - *store.chats()[2].updatedAt, 7'200'000);
    EXPECT_EQ(store.session().currentId(), QString("d0"));
    EXPECT_EQ(store.selection(), QString("d0"));
    EXPECT_EQ(ids(store.messages()), (QStringList{"u1", "a1"}));
    EXPECT_TRUE(store.messages()[1].text.startsWith("Используйте **unknown** вместо `any`"));
    EXPECT_TRUE(store.messages()[1].text.endsWith("- для сложных схем подойдёт zod"));
    EXPECT_EQ(store.page(), Page::code);
    EXPECT_EQ(store.library().items().size(), 6);
    // The chosen model is kept per account: the key ends in the account's scope, "a0".
    EXPECT_EQ(Paths::prefs().value("model.a0").toString(), "claude-sonnet-5-5");
    // No refresh reaches the service in demo mode: the account stays the demo's.
    QCoro::waitFor(store.refreshOnActivation());
    QCoro::waitFor(store.refreshBalance());
    QCoro::waitFor(store.loadChats());
    EXPECT_EQ(store.account()->balance, 1284500);
    EXPECT_EQ(store.chats().size(), 4);
}

TEST_F(StoreDemo, TabChoosesThePageOrAPanel) {
    // The values are case-sensitive: "Settings" opens nothing and leaves the default page. The
    // second variable names a section within the settings, and "rail" is the one value that closes
    // the sidebar.
    struct Case {
        const char* tab;
        const char* sub;
        Page page;
        QString subPage;
        bool menu, help, studio, sidebar;
    } cases[] = {
        {"settings", nullptr, Page::settings, "", false, false, false, true},
        {"settings", "security", Page::settings, "security", false, false, false, true},
        {"Settings", nullptr, Page::code, "", false, false, false, true},
        {"menu", nullptr, Page::code, "", true, false, false, true},
        {"help", nullptr, Page::code, "", false, true, false, true},
        {"studio", nullptr, Page::code, "", false, false, true, true},
        {"rail", nullptr, Page::code, "", false, false, false, false},
    };
    for (const Case& c : cases) {
        qputenv("TAVLEN_TAB", c.tab);
        // The environment outlives a row, so a row without a section has to remove the one set
        // before it.
        if (c.sub)
            qputenv(DemoData::kSubVar, c.sub);
        else
            qunsetenv(DemoData::kSubVar);
        Store store;
        store.demo();
        EXPECT_EQ(store.page(), c.page) << c.tab;
        EXPECT_EQ(store.subPage(), c.subPage) << c.tab;
        EXPECT_EQ(store.showMenu(), c.menu) << c.tab;
        EXPECT_EQ(store.showHelp(), c.help) << c.tab;
        EXPECT_EQ(store.showStudio(), c.studio) << c.tab;
        EXPECT_EQ(store.sidebarOpen(), c.sidebar) << c.tab;
    }
    // "rail" was the last row, so the preference now holds its closed sidebar, stored as a Boolean
    // and not as text. A row added after it would change what is read here.
    EXPECT_EQ(Paths::prefs().value("sidebarOpen").typeId(), QMetaType::Bool);
    EXPECT_FALSE(Paths::prefs().value("sidebarOpen").toBool());
}

TEST_F(StoreDemo, PictureAgentAndEmptySwitches) {
    {
        // The blocks share one environment and build on each other: a variable set in one is still
        // set in the next unless it is removed there.
        qputenv("TAVLEN_PICTURE", "1");
        Store store;
        store.demo();
        EXPECT_EQ(ids(store.messages()), (QStringList{"u1", "a1", "u2", "a2"}));
        // The picture exchange is added after the usual one, and its answer refers to a picture of
        // the demo library by id.
        EXPECT_EQ(store.messages()[3].image, QString("demo0"));
    }
    {
        qputenv(DemoData::kAgentVar, "1");  // the agent run replaces the picture exchange
        Store store;
        store.demo();
        EXPECT_EQ(ids(store.messages()), (QStringList{"u1", "a1"}));
        const QList<ToolStep> steps = store.messages()[1].steps;
        ASSERT_EQ(steps.size(), 4);
        EXPECT_EQ(steps[1].name, "read_file");
        EXPECT_EQ(steps[3].name, "propose_commit");
        EXPECT_TRUE(steps[2].diff->startsWith("--- a/src/greet.ts\n+++ b/src/greet.ts\n@@ -1,3 +1,3 @@\n"));
        EXPECT_EQ(store.workspace().connected(), true);
        EXPECT_EQ(store.workspace().changes().size(), 1);
        EXPECT_EQ(store.workspace().proposal()->message, "feat: typed greeting in Russian");
    }
    {
        // The agent variable is still set, so this shows that the empty switch clears the
        // conversation and the open chat but not the workspace.
        qputenv(DemoData::kEmptyVar, "1");
        Store store;
        store.demo();
        EXPECT_TRUE(store.messages().isEmpty());
        EXPECT_FALSE(store.session().currentId());
        EXPECT_FALSE(store.selection());
        EXPECT_TRUE(store.workspace().repo());  // the repository stays shown
        EXPECT_TRUE(store.workspace().proposal());
    }
    {
        qputenv(DemoData::kEmptyVar, "yes");  // only "1" switches
        // With the agent and the picture switched off, two messages are what the plain demo shows,
        // which proves that "yes" emptied nothing.
        qunsetenv(DemoData::kAgentVar);
        qunsetenv("TAVLEN_PICTURE");
        Store store;
        store.demo();
        EXPECT_EQ(store.messages().size(), 2);
    }
}

TEST_F(StoreDemo, LoginStartsSignedOutWithoutARequest) {
    qputenv("TAVLEN_DEMO", "login");
    Store store;
    QCoro::waitFor(store.start());
    EXPECT_EQ(store.phase(), Store::Phase::signedOut);
    EXPECT_FALSE(store.account());
}

// Demo mode neither reads nor writes the user's own preferences.
TEST_F(StoreDemo, LeavesTheUsersPreferencesAlone) {
    const QString file = root.path() + "/config/preferences.json";
    // The file has to come from normal mode, so the demo is switched off while the user's value is
    // written and synced to disk.
    qunsetenv("TAVLEN_DEMO");
    Paths::prefs().setValue("sidebarOpen", false);
    Paths::prefs().sync();
    ASSERT_TRUE(QFile::exists(file));
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // The bytes are kept so the file can be compared as a whole, which would also reveal an added
    // key or a rewrite.
    const QByteArray stored = before.readAll();
    before.close();

    qputenv("TAVLEN_DEMO", "1");
    {
        Store store;
        EXPECT_TRUE(store.sidebarOpen());  // the user's "false" is not read
        QCoro::waitFor(store.start());
        store.setSidebarOpen(false);
        store.setSidebarWidth(300);
        store.useModel("gpt-5");
        // Forces pending writes out; without it a wrong write could still be in memory when the
        // file is compared.
        Paths::prefs().sync();
    }
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), stored);
}

namespace {

// The values the README's table gives a variable: the texts in double quotes
// on its row.
QStringList readmeValues(const QString& variable) {
    QFile f(sourceDir() + "/README.md");
    if (!f.open(QIODevice::ReadOnly)) return {};
    // The variable must fill the first cell exactly, backquotes included, so a longer name with
    // the same beginning does not match.
    const QString row = QStringLiteral("| `%1` |").arg(variable);
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(row)) continue;
        QStringList out;
        // Needs at least one character between the quotes, so an empty pair is not taken for a
        // value.
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
        for (auto it = quoted.globalMatch(line); it.hasNext();) out << it.next().captured(1);
        return out;
    }
    return {};
}

}  // namespace

// Every value the README gives TAVLEN_TAB opens what it says, every page
// has one, and the settings' sections and the themes are all listed.
TEST_F(StoreDemo, TheReadmeGivesTheValuesThatWork) {
    const QStringList tabs = readmeValues("TAVLEN_TAB");
    ASSERT_FALSE(tabs.isEmpty()) << "no row for TAVLEN_TAB";
    // Goes from the code to the README, so a newly added page without an entry fails; the loop
    // below goes the other way.
    for (const Page page : Pages::all())
        EXPECT_TRUE(tabs.contains(Pages::rawValue(page))) << qPrintable(Pages::rawValue(page));
    for (const QString& tab : tabs) {
        SCOPED_TRACE(tab.toStdString());
        qputenv("TAVLEN_TAB", tab.toUtf8());
        Store store;
        QCoro::waitFor(store.start());
        // A value counts if it is a page's name and that page is open, or if a panel is open or
        // the sidebar is closed. The name is tested first because fromRaw may return nothing,
        // which must not be dereferenced.
        const bool opened = (Pages::fromRaw(tab) && store.page() == *Pages::fromRaw(tab)) || store.showMenu() ||
                            store.showHelp() || store.showStudio() || !store.sidebarOpen();
        EXPECT_TRUE(opened) << "the value opens nothing of its own";
    }

    const QStringList subs = readmeValues("TAVLEN_SUB");
    // A section with an empty id has no value that could be listed, so it is skipped.
    for (const auto& [id, title] : SettingsPage::tabTable())
        if (!id.isEmpty()) EXPECT_TRUE(subs.contains(id)) << qPrintable(id);

    const QStringList themes = readmeValues("TAVLEN_THEME");
    std::set<ThemeMode> modes;
    // Two texts that parse to one theme make the set smaller than the list. Three values must
    // therefore give three different modes, and a missing row fails the last comparison.
    for (const QString& theme : themes) modes.insert(Theme::parse(theme));
    EXPECT_EQ(modes.size(), size_t(themes.size())) << "two values that mean one theme";
    EXPECT_EQ(modes, (std::set<ThemeMode>{ThemeMode::Dark, ThemeMode::Light, ThemeMode::System}));
}
