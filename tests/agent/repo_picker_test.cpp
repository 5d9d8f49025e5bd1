// The repository picker opened from the chip in the demo window, its lists
// served by the service double as GitHub's proxy: search, the two steps,
// opening a repository or a branch, and the failures; and the demo's own
// lists, which need no network.
#include "agent_view_fixture.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QJsonDocument>
#include <QJsonObject>

#include "agent/picker_list.h"
#include "design/drawn_text.h"
#include "design/paint_log.h"
#include "design/plain_label.h"
#include "design/t_field.h"
#include "design/toast_layer.h"
#include "window/tavlen_app.h"
#include "support/shared_state.h"

namespace {

// Builds one entry of the repository list as raw JSON text. An empty description becomes null, so
// greeter's entry ends in "description":null, while any other is put in quotes. Nothing is
// escaped, so an argument holding a quote or a backslash would break the JSON. The id is filled in
// first; the multi-argument arg() then replaces the remaining markers in one pass, so a percent
// sign inside a name or description is not expanded again.
QByteArray repoJson(int id, const char* owner, const char* name, bool priv, const char* description,
                    const char* branch = "main") {
    return QStringLiteral(R"({"id":%1,"owner":{"login":"%2"},"name":"%3","private":%4,"default_branch":"%5",)"
                          R"("description":%6})")
        .arg(id)
        .arg(owner, name, priv ? "true" : "false", branch,
             *description ? QStringLiteral("\"%1\"").arg(QString::fromUtf8(description)) : QStringLiteral("null"))
        .toUtf8();
}

// The request for the list, query included. Each test that scripts its own answer for the list
// registers it under this same path, as serveRepos() does.
const char* kReposPath =
    "/api/github/api/user/repos?per_page=100&page=1&sort=updated&affiliation=owner,collaborator,organization_member";

}  // namespace

// Scripts the lists, opens the picker and reads its rows. Answers have to be registered before
// openPicker(), which returns only when the first load has ended.
class RepoPickerTest : public AgentViewFixture {
protected:
    // Tests address these rows by index: 0 is acme/site, 1 is the private greeter, which the demo
    // session has open, and 2 is me/my-repo, the one row that "fish" finds, through its
    // description.
    void serveRepos() {
        svc.on("GET", kReposPath,
               Answer::json(200, "[" + repoJson(1, "acme", "site", false, "Landing page") + "," +
                                     repoJson(2, "acme-labs", "greeter", true, "") + "," +
                                     repoJson(3, "me", "my-repo", false, "notes about fish") + "]"));
    }
    // The picker opened from the chip; its lists come from the double unless
    // `demoLists` keeps the demo's own.
    RepoPicker* openPicker(bool demoLists = false) {
        // Dropped here and not before open(): the window is built with the demo's session, so
        // greeter is already the open repository when the lists start coming from the double.
        if (!demoLists) qunsetenv("TAVLEN_DEMO");
        pickFromChip(QString::fromUtf8("Другой репозиторий…"));
        settleUntil([&] { return visible<RepoPicker>() != nullptr; });
        // The waits below run the event loop, which may destroy the sheet. The guarded pointer
        // then turns null, the wait ends, and the caller's ASSERT_TRUE reports it instead of a
        // dead object being read.
        QPointer<RepoPicker> picker = visible<RepoPicker>();
        settleUntil([&] { return !picker || !picker->loading(); });
        settleAll();
        return picker;
    }
    // Keeps the order of the rows, so comparing with a QStringList checks the sorting as well as
    // the contents.
    QStringList titles(PickerList* list) {
        QStringList out;
        for (const auto& r : list->rows()) out << r.title;
        return out;
    }
};

TEST_F(RepoPickerTest, SearchMatchesNameOrDescriptionAsPlainLowerCasedText) {
    const QList<RepoItem> repos = {RepoItem{1, "acme", "site", false, "main", "Landing page"},
                                   RepoItem{2, "me", "my-repo", false, "main", "notes about fish"}};
    // A query of blanks alone filters nothing out. "Acme/SI" matches across the slash because
    // owner and name are searched as one text, which is also why "/" finds both. "my repo" finds
    // nothing: the space is matched literally, neither splitting the query into words nor standing
    // for the hyphen of "my-repo".
    const std::pair<const char*, QStringList> cases[] = {
        {" \n ", {"site", "my-repo"}}, {"Acme/SI", {"site"}}, {"/", {"site", "my-repo"}},
        {"FISH", {"my-repo"}},         {"my repo", {}},       {"zzz", {}},
    };
    for (const auto& [q, want] : cases) {
        QStringList got;
        for (const RepoItem& r : RepoPicker::filter(repos, QString::fromUtf8(q))) got << r.name;
        EXPECT_EQ(got, want) << q;
    }
}

TEST_F(RepoPickerTest, ListsTheRepositoriesWithTheOpenOneCheckedAndFiltersAsTheUserTypes) {
    open();
    serveRepos();
    RepoPicker* picker = openPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(titles(picker->repoList()), (QStringList{"acme/site", "acme-labs/greeter", "me/my-repo"}));
    // Row 1 is greeter, the repository the demo session has open; it is also the private one,
    // hence the lock below.
    EXPECT_TRUE(picker->repoList()->rows()[1].checked);
    EXPECT_EQ(picker->repoList()->rows()[1].icon, Ph::lockKey);
    EXPECT_TRUE(picker->statusText().isEmpty());
    clickWidget(picker->search());
    // The keys go to whatever widget the click gave the focus, so this also proves that clicking
    // the search box makes it ready for typing.
    QTest::keyClicks(QApplication::focusWidget(), "zzz");
    settleAll();
    EXPECT_TRUE(picker->repoList()->rows().isEmpty());
    EXPECT_EQ(picker->statusText(), QString::fromUtf8("Ничего не найдено"));
}

TEST_F(RepoPickerTest, ARowClickClosesTheSheetAndOpensTheRepositoryAtItsDefaultBranch) {
    open();
    serveRepos();
    // Opening a repository reads the tree of its branch. An empty tree is enough here, since only
    // the selection and the notice are checked.
    svc.on("GET", "/api/github/api/repos/acme/site/git/trees/main", Answer::json(200, R"({"tree":[]})"));
    RepoPicker* picker = openPicker();
    ASSERT_TRUE(picker);
    // Aimed 60 pixels left of the row's middle, at the row itself: a click inside chipRect() leads
    // to the branch step instead of opening the repository.
    clickWidget(picker->repoList(), picker->repoList()->rowRect(0).center().toPoint() - QPoint(60, 0));
    const std::optional<Toast> told = toasts.waitForNext();
    settleAll();
    EXPECT_FALSE(visible<RepoPicker>());
    // The third member is the branch opened and the fourth the repository's default branch; a
    // plain row click makes them equal.
    EXPECT_EQ(store->workspace().repo(), (RepoSel{"acme", "site", "main", "main"}));
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->text, QString::fromUtf8("Открыт acme/site"));
}

TEST_F(RepoPickerTest, TheBranchChipLeadsToTheBranchesAndABranchClickOpensIt) {
    open();
    serveRepos();
    // Served with dev before main, so main can come first in the list only if the picker moves the
    // default branch up.
    svc.on("GET", "/api/github/api/repos/acme/site/branches?per_page=100",
           Answer::json(200, R"([{"name":"dev","commit":{"sha":"1"}},{"name":"main","commit":{"sha":"2"}}])"));
    RepoPicker* picker = openPicker();
    ASSERT_TRUE(picker);
    clickWidget(picker->repoList(), picker->repoList()->chipRect(0).center().toPoint());
    EXPECT_TRUE(picker->inBranchStep());
    EXPECT_EQ(picker->titleText(), QString::fromUtf8("site: ветка"));
    // The step and its title change at once, but the rows arrive with the answer, so the test has
    // to wait for them before reading or clicking any.
    settleUntil([&] { return !picker->branchList()->rows().isEmpty(); });
    settleAll();
    // The default branch first, with its badge.
    EXPECT_EQ(titles(picker->branchList()), (QStringList{"main", "dev"}));
    EXPECT_TRUE(picker->branchList()->rows()[0].badge);
    // Back keeps the search and the list; the chip again, then a branch.
    clickWidget(picker->backButton());
    EXPECT_FALSE(picker->inBranchStep());
    EXPECT_EQ(picker->repoList()->rows().size(), 3);
    clickWidget(picker->repoList(), picker->repoList()->chipRect(0).center().toPoint());
    settleUntil([&] { return !picker->branchList()->rows().isEmpty(); });
    settleAll();
    // Row 1 is dev, because main was moved to the top.
    clickWidget(picker->branchList(), picker->branchList()->rowRect(1).center().toPoint());
    settleAll();
    // The branch becomes dev while the default stays main, the pair from which the chip's caption
    // knows to name the branch.
    EXPECT_EQ(store->workspace().repo(), (RepoSel{"acme", "site", "dev", "main"}));
    const QStringList lines = GitHubDouble(svc).lines();
    // One request for each visit to the step: the branches are asked for again after going back,
    // not kept from the first visit.
    EXPECT_EQ(lines.filter("/repos/acme/site/branches").size(), 2);
}

TEST_F(RepoPickerTest, AFailedLoadShowsTheErrorAndNoEmptyLine) {
    open();
    svc.on("GET", kReposPath, Answer::json(500, R"({"message":"down"})"));
    RepoPicker* picker = openPicker();
    ASSERT_TRUE(picker);
    // The words come from the "message" member of the answer, with "GitHub: " put before them.
    EXPECT_EQ(picker->statusText(), QString::fromUtf8("GitHub: down"));
    EXPECT_TRUE(picker->repoList()->rows().isEmpty());
}

TEST_F(RepoPickerTest, NoRepositoriesSaysSo) {
    open();
    svc.on("GET", kReposPath, Answer::json(200, "[]"));
    RepoPicker* picker = openPicker();
    ASSERT_TRUE(picker);
    // A different text from the "Ничего не найдено" of a search without hits: here the loaded list
    // itself is empty.
    EXPECT_EQ(picker->statusText(), QString::fromUtf8("У токена нет репозиториев"));
}

TEST_F(RepoPickerTest, AFailedBranchLoadSaysSoAndKeepsTheStep) {
    open();
    serveRepos();
    svc.on("GET", "/api/github/api/repos/acme/site/branches?per_page=100", Answer::json(404, R"({"message":"Nope"})"));
    RepoPicker* picker = openPicker();
    ASSERT_TRUE(picker);
    clickWidget(picker->repoList(), picker->repoList()->chipRect(0).center().toPoint());
    // A failed branch load is told in a notice, unlike a failed repository load, which uses the
    // picker's status line. The step stays open with no rows, so the user can still go back.
    const std::optional<Toast> told = toasts.waitForNext();
    settle();
    EXPECT_TRUE(picker->inBranchStep());
    EXPECT_TRUE(picker->branchList()->rows().isEmpty());
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->text, QString::fromUtf8("Не получилось"));
    // Only the beginning is compared, since a 404 has the program's advice added after GitHub's
    // words.
    EXPECT_TRUE(told->detail.value_or(QString()).startsWith("GitHub: Nope"));
}

// The chip of a row found by a search: the list the row came from is rebuilt
// as the branch step opens, and the branches asked for are still that row's.
TEST_F(RepoPickerTest, TheBranchChipOfASearchedRowAsksForThatRepository) {
    open();
    serveRepos();
    svc.on("GET", "/api/github/api/repos/me/my-repo/branches?per_page=100",
           Answer::json(200, R"([{"name":"main","commit":{"sha":"1"}},{"name":"fish","commit":{"sha":"2"}}])"));
    RepoPicker* picker = openPicker();
    ASSERT_TRUE(picker);
    clickWidget(picker->search());
    QTest::keyClicks(QApplication::focusWidget(), "fish");
    settleAll();
    // The row is now at index 0 of the filtered list but at index 2 of the whole one. If the chip
    // looked its index up in the wrong list, it would ask for acme/site.
    ASSERT_EQ(titles(picker->repoList()), QStringList{"me/my-repo"});
    clickWidget(picker->repoList(), picker->repoList()->chipRect(0).center().toPoint());
    EXPECT_EQ(picker->titleText(), QString::fromUtf8("my-repo: ветка"));
    settleUntil([&] { return !picker->branchList()->rows().isEmpty(); });
    EXPECT_EQ(titles(picker->branchList()), (QStringList{"main", "fish"}));
    EXPECT_EQ(GitHubDouble(svc).lines().filter("/branches").size(), 1);
}

// In demo mode the picker lists the demo's repositories and branches without
// a request, so it can be seen and pictured offline.
TEST_F(RepoPickerTest, DemoModeListsItsOwnRepositoriesAndBranches) {
    open();
    // With true the demo variable stays set, so no answer has to be registered.
    RepoPicker* picker = openPicker(true);
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->statusText().isEmpty());
    const QStringList repos = titles(picker->repoList());
    // Lower bounds only, so the demo can gain repositories or branches without breaking the test.
    ASSERT_GE(repos.size(), 3);
    EXPECT_EQ(repos.first(), DemoData::agentOwner() + "/" + DemoData::agentRepoName());
    EXPECT_TRUE(picker->repoList()->rows()[0].checked);  // the demo's open repository
    clickWidget(picker->repoList(), picker->repoList()->chipRect(0).center().toPoint());
    settleUntil([&] { return !picker->branchList()->rows().isEmpty(); });
    const QStringList branches = titles(picker->branchList());
    ASSERT_GE(branches.size(), 2);
    EXPECT_EQ(branches.first(), "main");
    // Both lists were shown by now, so an empty request log proves that neither step went to the
    // network.
    EXPECT_TRUE(GitHubDouble(svc).lines().isEmpty());
    EXPECT_FALSE(store->toast().has_value());
}

// GitHub's refusal of a megabyte: the picker shows a few lines of it, the
// last ending in "…", and a reader hears those.
TEST_F(RepoPickerTest, AFailedLoadOfLongWordsShowsAFewLinesOfThem) {
    open();
    const QString sentence = QString::fromUtf8("GitHub отказал в запросе, потому что ");
    // The sentence is 37 characters long, so it is repeated 1048576 / 37 = 28339 times, giving
    // 1048543 characters. As most of them are Cyrillic, the answer is larger still in UTF-8.
    const QString words = sentence.repeated((1 << 20) / sentence.size());
    svc.on("GET", kReposPath,
           Answer::json(500, QJsonDocument(QJsonObject{{"message", words}}).toJson(QJsonDocument::Compact)));
    RepoPicker* picker = openPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->statusText().startsWith(QString::fromUtf8("GitHub: ") + sentence));
    // The label is found by what it says: the visible one whose text is the picker's status. This
    // relies on the status text being set on the label unchanged, with the shortening left to
    // painting.
    PlainLabel* error = nullptr;
    for (PlainLabel* l : picker->findChildren<PlainLabel*>())
        if (l->isVisible() && l->text() == picker->statusText()) error = l;
    ASSERT_TRUE(error);
    // Two pixels are allowed for rounding the font's fractional line height up to a whole widget
    // height.
    EXPECT_LE(error->height(), DrawnText::kWordsLines * QFontMetricsF(error->font()).height() + 2);
    const PaintLogGuard paintLogBack;
    PaintLog::setOn(true);
    // Empties the log first, so that the next take holds only what grab() paints and the count of
    // one below means one text drawn by this label.
    PaintLog::takeTexts();
    error->grab();
    const QList<PaintLog::Text> texts = PaintLog::takeTexts();
    PaintLog::setOn(false);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].cut);
    EXPECT_EQ(texts[0].fit, TextFit::elide);
    EXPECT_LE(texts[0].lines.size(), DrawnText::kWordsLines);
    EXPECT_TRUE(texts[0].shown.endsWith(QChar(0x2026)));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(error);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::AlertMessage);
    // A screen reader gets a bounded name too, ending in the same "…", instead of the full
    // megabyte.
    EXPECT_LE(a->text(QAccessible::Name).size(), 4000);
    EXPECT_TRUE(a->text(QAccessible::Name).endsWith(QChar(0x2026)));
}

namespace {
const QString kAdvice = QString::fromUtf8("Проверьте, что у токена есть доступ к репозиторию (Contents: read & write).");

// Fifty characters repeated 200 times, 10000 in all: far more than the error line or a notice can
// show.
const QString kLongWords = QStringLiteral("Resource not accessible by personal access token. ").repeated(200);

// Built through QJsonDocument, so quotes or line breaks in the words are escaped, unlike in
// repoJson().
QByteArray refusal(const QString& words) {
    return QJsonDocument(QJsonObject{{"message", words}}).toJson(QJsonDocument::Compact);
}

// The texts `w` paints in one paint, with the log on.
QList<PaintLog::Text> paintedBy(QWidget* w) {
    const PaintLogGuard paintLogBack;
    PaintLog::setOn(true);
    PaintLog::takeTexts();
    w->grab();
    QList<PaintLog::Text> out;
    // grab() paints child widgets as well, so the texts they log are left out and only those of
    // `w` itself are returned.
    for (const PaintLog::Text& t : PaintLog::takeTexts())
        if (t.widget == w) out << t;
    PaintLog::setOn(false);
    return out;
}
}  // namespace

// GitHub's long refusal of access in the narrowest window: the picker's error
// line ends in the program's advice, whole; GitHub's words before it are
// what is cut.
TEST_F(RepoPickerTest, TheAdviceAfterALongRefusalShowsWholeInThePicker) {
    open(DemoAgentRun::kValue, TavlenApp::kMinWidth);
    svc.on("GET", kReposPath, Answer::json(403, refusal(kLongWords)));
    RepoPicker* picker = openPicker();
    ASSERT_TRUE(picker);
    PlainLabel* error = nullptr;
    for (PlainLabel* l : picker->findChildren<PlainLabel*>())
        if (l->isVisible() && l->text() == picker->statusText()) error = l;
    ASSERT_TRUE(error);
    const QList<PaintLog::Text> line = paintedBy(error);
    ASSERT_EQ(line.size(), 1);
    // The painted text was not cut by the label: GitHub's words had been shortened before it was
    // drawn, which is what leaves room for the advice at the end.
    EXPECT_FALSE(line[0].cut);
    EXPECT_TRUE(line[0].shown.startsWith(QString::fromUtf8("GitHub: Resource not accessible")));
    // simplified() turns line breaks and runs of spaces into single spaces, so the comparison does
    // not depend on where the text wraps or how the advice is set apart.
    EXPECT_TRUE(line[0].shown.simplified().endsWith(kAdvice)) << line[0].shown.right(120).toStdString();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(error);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->text(QAccessible::Name).simplified().endsWith(kAdvice));
}

// The same for the notice of a branch list refused that way.
TEST_F(RepoPickerTest, TheAdviceAfterALongRefusalShowsWholeInTheNotice) {
    open(DemoAgentRun::kValue, TavlenApp::kMinWidth);
    serveRepos();
    svc.on("GET", "/api/github/api/repos/acme/site/branches?per_page=100", Answer::json(404, refusal(kLongWords)));
    RepoPicker* picker = openPicker();
    ASSERT_TRUE(picker);
    clickWidget(picker->repoList(), picker->repoList()->chipRect(0).center().toPoint());
    const std::optional<Toast> told = toasts.waitForNext();
    ASSERT_TRUE(told && told->detail);
    // The notice as a window of that width draws it, wherever the test's
    // own turns of the loop have taken the window's notice meanwhile.
    QWidget window;
    // Declared before the layer on purpose. Locals are destroyed in reverse order, so the layer
    // goes first and leaves its parent; the other way round the window would delete a child that
    // lives on the stack.
    window.resize(TavlenApp::kMinWidth, 600);
    ToastLayer layer(&window);
    window.show();
    layer.show(*told);
    settle();
    bool seen = false;
    for (const PaintLog::Text& t : paintedBy(&layer)) {
        // The layer may paint other texts of the notice too; only its detail carries the advice.
        if (t.text != *told->detail) continue;
        seen = true;
        EXPECT_FALSE(t.cut);
        EXPECT_TRUE(t.shown.simplified().endsWith(kAdvice)) << t.shown.right(120).toStdString();
    }
    // Without this the test would pass when the detail was never painted, as the checks in the
    // loop would not run.
    EXPECT_TRUE(seen);
}
