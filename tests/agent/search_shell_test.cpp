// search_files and the workspace shell, answered from the session.
#include "agent_fixture.h"

namespace {

// Gives each test a small repository whose files are chosen to trip a careless search: "srcx"
// begins like "src", logo.png holds the searched word as its content, and app.ts has the word in
// two cases with blanks around one of them.
class SearchShell : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        openRepo({{"README.md", "Render docs\n"},
                  {"src/app.ts", "import x\n    render(view)   \nRender()\n"},
                  {"srcx/a.ts", "render\n"},
                  {"logo.png", "render"},
                  {"cfg.json", "{}"},
                  {"a.txt", "1\n2\n3\n4\n5\n6\n7\n"}});
    }
    // Runs one shell line through the run_command tool and returns its text. The arguments are
    // built as JSON by Qt, so quotes in the line reach the shell intact.
    QString run(const QString& line) {
        const auto out = call("run_command", QString::fromUtf8(QJsonDocument(QJsonObject{{"command", line}}).toJson()));
        return out.text;
    }
};

}  // namespace

TEST_F(SearchShell, SearchNamesContentsAndDirectories) {
    EXPECT_EQ(call("search_files", R"({"query":"foo","path":"src"})").text, "No matches for foo in src.");
    EXPECT_EQ(call("search_files", R"({"query":"foo"})").text, "No matches for foo.");
    EXPECT_EQ(call("search_files", R"({"query":"render","path":"src"})").text,
              "Matches:\nsrc/app.ts:2: render(view)\nsrc/app.ts:3: Render()");
    EXPECT_EQ(call("search_files", R"({"query":"render","path":"src","case_sensitive":true})").text,
              "Matches:\nsrc/app.ts:2: render(view)");
    EXPECT_EQ(call("search_files", R"({"query":"readme"})").text, "Files:\nREADME.md");
    // The text "true" counts as true here, so the lower-case query no longer matches README.md.
    EXPECT_EQ(call("search_files", R"({"query":"readme","case_sensitive":"true"})").text, "No matches for readme.");
    // A picture's name can match; its content is never read.
    EXPECT_EQ(call("search_files", R"({"q":"logo|docs"})").text,
              "Files:\nlogo.png\n\nMatches:\nREADME.md:1: Render docs");
    EXPECT_FALSE(gh.lines().contains("GET /repos/o/r/contents/logo.png?ref=main"));
    EXPECT_EQ(call("search_files", R"({"query":"a.b","regex":false})").text, "No matches for a.b.");
    // The text "false" does not switch patterns off as the boolean does: "(" is still compiled as
    // a regular expression and refused. With the real false below it is found as a plain
    // character.
    EXPECT_EQ(call("search_files", R"({"query":"(","regex":"false"})").text,
              "Error: Invalid regular expression. Use regex=false for plain text.");
    EXPECT_EQ(call("search_files", R"({"query":"(","regex":false})").text,
              "Matches:\nsrc/app.ts:2: render(view)\nsrc/app.ts:3: Render()");

    // Staged texts are searched as staged; deletions not at all.
    QCoro::waitFor(ws.stage("srcx/a.ts", std::nullopt));
    // The committed "Render docs" would match the query as well; the result shows the staged line
    // in its place, and srcx/a.ts, staged as deleted, is gone.
    QCoro::waitFor(ws.stage("README.md", QString("nothing\n")));
    EXPECT_EQ(call("search_files", R"({"query":"render|nothing"})").text,
              "Matches:\nREADME.md:1: nothing\nsrc/app.ts:2: render(view)\nsrc/app.ts:3: Render()");
}

TEST_F(SearchShell, ManyHitsAreCappedAndLongLinesCut) {
    QList<GitFile> files;
    QString many;
    // Each limit is exceeded by a margin: 130 matching lines against 120 shown, and below 45
    // matching names against 30.
    for (int i = 0; i < 130; ++i) many += "hit\n";
    files << GitFile{"many.txt", many.toUtf8()};
    // The content "x" does not contain the query, so these files add names and no matching lines.
    for (int i = 0; i < 45; ++i) files << GitFile{QString("n/hit%1.txt").arg(i, 2, 10, QChar('0')), "x"};
    // Three blanks come before the 500 letters. The result is 200 letters w, which shows that the
    // line is trimmed first and cut afterwards; the other order would leave only 197.
    files << GitFile{"long.txt", ("\t  " + QString(500, 'w')).toUtf8()};
    openRepo(files);
    const QStringList lines = call("search_files", R"({"query":"hit"})").text.split('\n');
    EXPECT_EQ(lines.indexOf("Matches:"), 32);  // "Files:", 30 names, the empty line
    // The 33 lines up to and including "Matches:" are taken off, so what remains is the hits
    // alone.
    EXPECT_EQ(lines.size() - 33, 120);
    EXPECT_EQ(call("search_files", R"({"query":"ww"})").text, "Matches:\nlong.txt:1: " + QString(200, 'w'));
}

TEST_F(SearchShell, ARunawayPatternStopsAtTheDeadlineWithANote) {
    // The deadline is shared by all searches in the process, so it is put back right after the
    // call, before anything is checked.
    const int before = AgentTools::searchDeadlineMs;
    // With no time allowed even an ordinary pattern runs out, so the test needs no slow
    // expression. The word is in the files, yet the answer has no matches, which is why the note
    // has to say that the search stopped.
    AgentTools::searchDeadlineMs = 0;
    const QString text = call("search_files", R"({"query":"render"})").text;
    AgentTools::searchDeadlineMs = before;
    EXPECT_TRUE(text.startsWith("No matches for render."));
    EXPECT_TRUE(text.contains("The search stopped after")) << text.toStdString();
}

TEST_F(SearchShell, CommandsAnsweredFromTheSession) {
    EXPECT_EQ(run("help"),
              "Commands: ls [path], tree [path], cat <file>, head <file>, tail <file>, wc -l <file>, "
              "grep <text> [path], find <name>, git status, git diff [path], validate [path], ci status");
    // Command names are matched with their case, so LS is not ls.
    EXPECT_EQ(run("LS"), "Error: Unsupported command LS. There is NO npm/node/OS shell. Run `help` for the list.");
    EXPECT_TRUE(run("npm test").startsWith("Error: Unsupported command npm."));
    EXPECT_EQ(run("   "), "Error: Empty command.");
    EXPECT_EQ(QString("Empty command.").size(), 14);
    EXPECT_EQ(run("ls src"), "app.ts");
    // There are no pipes: "|" and "head" are just further words, and the last word is taken as the
    // file. The same rule explains the answer about a file named 5 below.
    EXPECT_EQ(run("cat a.txt | head"), "Error: File not found: head");
    EXPECT_EQ(run("head -n 5 a.txt"), "1\n2\n3\n4\n5\n6\n7");
    EXPECT_EQ(run("head a.txt -n 5"), "Error: File not found: 5");
    EXPECT_EQ(run("tail a.txt"), "1\n2\n3\n4\n5\n6\n7");
    EXPECT_EQ(run("wc -l a.txt"), "7 a.txt");
    // The quotes are removed before searching. Unlike search_files, grep minds the case unless -i
    // is given, so "render(view)" is missing here and present in the next check.
    EXPECT_EQ(run("grep 'Render' src"), "Matches:\nsrc/app.ts:3: Render()");
    EXPECT_EQ(run("grep -i render src"), "Matches:\nsrc/app.ts:2: render(view)\nsrc/app.ts:3: Render()");
    EXPECT_EQ(run("find *.json"), "Files:\ncfg.json");
    // Without a name it lists the files, capitals sorted before small letters, so README.md
    // precedes a.txt.
    EXPECT_TRUE(run("find").startsWith("README.md\na.txt\ncfg.json"));
    EXPECT_EQ(run("git log"), "Error: Only git status and git diff are supported.");
    EXPECT_EQ(run("git status"), "On branch main\nnothing to commit, working tree clean");
    EXPECT_EQ(run("validate"), "No changed files to validate.");

    // Four kinds of change for the checks below: an edit that is valid JSON though only a number,
    // a new file that is not valid, a deletion, and an edit of a file that is not JSON.
    QCoro::waitFor(ws.stage("cfg.json", QString("5")));
    QCoro::waitFor(ws.stage("bad.json", QString("{")));
    QCoro::waitFor(ws.stage("a.txt", std::nullopt));
    QCoro::waitFor(ws.stage("README.md", QString("x\n")));
    // The changes are listed in the order they were staged, not by name.
    EXPECT_EQ(run("git status"),
              "On branch main\nChanges not committed:\n  modified:   cfg.json\n  new file:   "
              "bad.json\n  deleted:   a.txt\n  modified:   README.md");
    // The deleted a.txt has no text to check and is passed over; asked for by name, it is answered
    // as not changed.
    EXPECT_EQ(run("validate"), "ok\tcfg.json\nerror\tbad.json: invalid JSON\nok\tREADME.md");
    EXPECT_EQ(run("validate a.txt"), "a.txt: not changed.");
    EXPECT_EQ(run("git diff src"), "(no changes)");
    // The option is not mistaken for a path: all four staged changes are there, counted by their
    // "--- " header lines.
    EXPECT_EQ(run("git diff --cached").count("--- "), 4);
    EXPECT_EQ(run("git diff README.md"), "--- a/README.md\n+++ b/README.md\n@@ -1,1 +1,1 @@\n-Render docs\n+x\n");
}

TEST_F(SearchShell, CiReportFromTheBranchHead) {
    // The report takes two steps: the branch gives the head's sha, and that sha addresses both the
    // check runs and the statuses.
    svc.on("GET", "/api/github/api/repos/o/r/commits/main",
           Answer::json(200, QJsonObject{{"sha", "0123456789abcdef0123456789abcdef01234567"}}));
    svc.on("GET", "/api/github/api/repos/o/r/commits/0123456789abcdef0123456789abcdef01234567/check-runs",
           Answer::json(200, QByteArray(R"({"check_runs":[{"conclusion":null,"status":"in_progress","name":"build"},
               {"name":"lint"}]})")));
    svc.on("GET", "/api/github/api/repos/o/r/commits/0123456789abcdef0123456789abcdef01234567/status",
           Answer::json(200, QByteArray(R"({"statuses":[{"state":"success","context":"deploy"}]})")));
    // Words after ci are ignored and the sha is shortened to seven characters. The build's
    // conclusion is null, so its status is shown instead; lint has neither, which leaves the
    // column before the tab empty. Check runs come before statuses.
    EXPECT_EQ(run("ci anything"), "HEAD 0123456\nin_progress\tbuild\n\tlint\nsuccess\tdeploy");
    EXPECT_TRUE(
        gh.lines().contains("GET /repos/o/r/commits/0123456789abcdef0123456789abcdef01234567/check-runs?per_page=50"));
    // A workspace in which nothing was opened answers with a sentence instead of sending a
    // request.
    Workspace none;
    EXPECT_EQ(QCoro::waitFor(none.checks()), "No repository.");
}

// A member that is not a string says nothing: no digits, no "true", no JSON.
TEST_F(SearchShell, CiReportCountsMembersOfTheWrongTypeAsAbsent) {
    struct Case {
        const char* runs;      // the check_runs array
        const char* statuses;  // the statuses array
        const char* lines;     // the report after the head line
    };
    // An unusable conclusion falls back to the status, so 0 with "queued" gives "queued", while
    // true with 7 leaves nothing before the tab. An entry with no usable member still gets its
    // line, a lone tab, so the number of lines matches the number of entries.
    const Case cases[] = {
        {R"([{"conclusion":"success","name":5}])", "[]", "success\t"},
        {R"([{"conclusion":0,"status":"queued","name":"build"}])", "[]", "queued\tbuild"},
        {R"([{"conclusion":true,"status":7,"name":"build"}])", "[]", "\tbuild"},
        {R"([{"conclusion":{"a":1},"status":["x"],"name":null}])", "[]", "\t"},
        {"[]", R"([{"state":1,"context":"deploy"}])", "\tdeploy"},
        {"[]", R"([{"state":"pending","context":2.5}])", "pending\t"},
        {"[]", R"([{"state":false,"context":{"x":"y"}}])", "\t"},
    };
    svc.on("GET", "/api/github/api/repos/o/r/commits/main",
           Answer::json(200, QJsonObject{{"sha", "0123456789abcdef0123456789abcdef01234567"}}));
    // Registering a path again replaces its answer, so each case is read with its own two arrays
    // while the head commit stays the same.
    for (const Case& c : cases) {
        svc.on("GET", "/api/github/api/repos/o/r/commits/0123456789abcdef0123456789abcdef01234567/check-runs",
               Answer::json(200, QByteArray(R"({"check_runs":)") + c.runs + "}"));
        svc.on("GET", "/api/github/api/repos/o/r/commits/0123456789abcdef0123456789abcdef01234567/status",
               Answer::json(200, QByteArray(R"({"statuses":)") + c.statuses + "}"));
        EXPECT_EQ(run("ci"), QStringLiteral("HEAD 0123456\n") + QString::fromUtf8(c.lines)) << c.runs << c.statuses;
    }
    // A head commit that is a number is no commit: its digits address nothing.
    svc.on("GET", "/api/github/api/repos/o/r/commits/main", Answer::json(200, QByteArray(R"({"sha":1234567890})")));
    EXPECT_FALSE(run("ci").contains("1234567"));
    // Not only is the number absent from the report: no request was made with it in the path.
    EXPECT_TRUE(gh.lines().filter("1234567890").isEmpty());
}
