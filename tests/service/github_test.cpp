// The GitHub proxy calls against the service double.
#include <QJsonDocument>
#include <QJsonObject>

#include "api_test_fixture.h"
#include "service/github.h"
#include "service/outside_words.h"
#include "stream_test_helpers.h"

using namespace tavlen;

namespace {

// Compared both with errorDescription() and with the message field, so this text carries no
// "GitHub: " prefix.
const QString notConnected = QStringLiteral("GitHub не подключён или токен отозван. Подключите GitHub ещё раз.");
// Starts with a space because it is joined straight onto the full stop or ellipsis that ends
// GitHub's words. The cases below expect it with 403 and 404.
const QString accessHint =
    QStringLiteral(" Проверьте, что у токена есть доступ к репозиторию (Contents: read & write).");

}  // namespace

TEST_F(ApiTest, GitHubPathGoesWholeBehindTheProxyPath) {
    // Registered without the query, while the request recorded below must still carry
    // "?recursive=1".
    svc.on("GET", "/api/github/api/repos/o/r/git/trees/main", Answer::json(200, QByteArray(R"({"sha":"1"})")));
    const GitHubReply r = QCoro::waitFor(api->github("/repos/o/r/git/trees/main?recursive=1"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.data, R"({"sha":"1"})");
    EXPECT_EQ(svc.last().path, "/api/github/api/repos/o/r/git/trees/main?recursive=1");
    // Counting the headers matters as much as reading one: a caller's own Accept has to replace
    // the default, not travel beside it.
    EXPECT_EQ(svc.last().headerCount("Accept"), 1);
    EXPECT_EQ(svc.last().header("Accept"), "application/vnd.github+json");

    QCoro::waitFor(api->github("/repos/o/r/git/trees/main", "GET", std::nullopt, "application/vnd.github.raw"));
    EXPECT_EQ(svc.last().headerCount("Accept"), 1);
    EXPECT_EQ(svc.last().header("Accept"), "application/vnd.github.raw");

    // The slash in the file name has to stay inside one segment, so it travels as %2F and the
    // space as %20. The route also shows that the call does not encode the ready path again, which
    // would turn %2F into %252F.
    svc.on("PUT", "/api/github/api/repos/o/r/contents/a%2Fb%20c.md", Answer::json(201, QByteArray("{}")));
    const QString path = githubPath({"repos", "o", "r", "contents", "a/b c.md"});
    EXPECT_EQ(path, "/repos/o/r/contents/a%2Fb%20c.md");
    // The raw call hands 201 back as it came, and the object goes out as the JSON body.
    EXPECT_EQ(QCoro::waitFor(api->github(path, "PUT", QJsonObject{{"message", "m"}})).status, 201);
    EXPECT_EQ(svc.last().json().value("message").toString(), "m");
}

TEST_F(ApiTest, GitHubBadSegmentsAreRefusedBeforeAnyRequest) {
    for (const QString& segment :
         {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a\nb"), QStringLiteral("x\u0000y")}) {
        // githubPath throws directly instead of through an awaited task, so this lambda turns the
        // exception into a value. If nothing is thrown it gives nullopt, and the assertion below
        // names the segment.
        const auto e = [&]() -> std::optional<APIError> {
            try {
                githubPath({"repos", segment, "r"});
            } catch (const APIError& e) {
                return e;
            }
            return std::nullopt;
        }();
        ASSERT_TRUE(e) << segment.toStdString();
        EXPECT_EQ(e->code(), QStringLiteral("invalid_id"));
    }
    // The same rules hold for a path that was not built by githubPath, and they apply to the
    // decoded text: %2e%2e is "..", and %0A is a line feed. A missing first slash, a double slash
    // and a slash at the end, which leaves an empty segment, are refused too.
    for (const char* path : {"/repos/o/../x", "/repos/%2e%2e/x", "/repos//x", "/repos/a%0Ab", "repos/o", "/repos/o/"}) {
        const auto e = failsWith<APIError>(api->github(path));
        ASSERT_TRUE(e) << path;
        EXPECT_EQ(e->code(), QStringLiteral("invalid_id")) << path;
    }
    // An error alone would not prove the refusal was local; the double must have seen no request.
    EXPECT_TRUE(svc.requests().isEmpty());
}

TEST_F(ApiTest, GitHubNotConnectedSignals) {
    struct Case {
        const char* name;
        Answer answer;
        bool notConnected;
        int status;  // what `github` returns otherwise
    };
    const QByteArray cutInLetter = QByteArray(299, 'x') + "\xd0\xbf github_not_connected";  // byte 300 is half a letter
    // Two signals besides a plain 401 mean that GitHub is not connected: the status header with
    // 401, even on a reply of 200, and a 409 whose body names it near the start. After 400 spaces
    // the name is too far in and the 409 is an ordinary one. A header with another status leaves
    // the reply's own status in force.
    const Case cases[] = {
        {"header 401 on 200", Answer::json(200, QByteArray("{}")).header("X-GitHub-Status", "401"), true, 0},
        {"header other", Answer::json(200, QByteArray("{}")).header("x-github-status", "403"), false, 200},
        {"409 naming it", Answer::json(409, QByteArray(R"({"error":"github_not_connected"})")), true, 0},
        {"409 other", Answer::json(409, QByteArray(R"({"message":"conflict"})")), false, 409},
        {"409 far away", Answer::json(409, QByteArray(400, ' ') + "github_not_connected"), false, 409},
        {"409 cut letter", Answer::text(409, cutInLetter), false, 409},
        {"401", Answer::json(401, QByteArray("{}")), true, 0},
        {"404", Answer::json(404, QByteArray(R"({"message":"Not Found"})")), false, 404},
    };
    for (const Case& c : cases) {
        svc.on("GET", "/api/github/api/user", c.answer);
        if (c.notConnected) {
            const auto e = failsWith<GitHubError>(api->github("/user"));
            ASSERT_TRUE(e) << c.name;
            // The error says 401 whichever signal caused it, also when the reply itself was 200 or
            // 409.
            EXPECT_EQ(e->status, 401);
            EXPECT_EQ(e->errorDescription(), notConnected);
            // The JSON call must pass the same error on, not make its own from the reply's status.
            const auto j = failsWith<GitHubError>(api->githubJSON("/user"));
            ASSERT_TRUE(j) << c.name;
            EXPECT_EQ(j->message, notConnected);
        } else {
            // The raw call returns refusals such as 404 and 409 as plain replies; turning them
            // into errors is the work of githubJSON.
            EXPECT_EQ(QCoro::waitFor(api->github("/user")).status, c.status) << c.name;
        }
    }
}

TEST_F(ApiTest, GitHubJsonReplies) {
    struct Case {
        Answer answer;
        std::optional<QString> error;  // none: success
        int status;
    };
    // The text takes GitHub's message when it is a string with something visible in it, and "HTTP"
    // with the status otherwise: an empty string, the number 7, or an override with a control
    // character all count as no words. The advice comes after 403 and 404, and then the words
    // before it get a full stop; "GitHub: HTTP 500" stands without one.
    const Case cases[] = {
        {Answer::json(404, QByteArray(R"({"message":"Not Found"})")), "GitHub: Not Found." + accessHint, 404},
        {Answer::json(403, QByteArray("[]")), "GitHub: HTTP 403." + accessHint, 403},
        {Answer::empty(500), QStringLiteral("GitHub: HTTP 500"), 500},
        // Words that come to nothing: the status speaks, as with none.
        {Answer::json(422, QByteArray(R"({"message":""})")), QStringLiteral("GitHub: HTTP 422"), 422},
        {Answer::json(403, QByteArray(R"({"message":""})")), "GitHub: HTTP 403." + accessHint, 403},
        {Answer::json(404, QByteArray(R"({"message":" \u202e\u0007 "})")), "GitHub: HTTP 404." + accessHint, 404},
        {Answer::json(409, QByteArray(R"({"message":"Is a conflict"})")), QStringLiteral("GitHub: Is a conflict"), 409},
        {Answer::json(502, QByteArray(R"({"message":7})")), QStringLiteral("GitHub: HTTP 502"), 502},
    };
    for (const Case& c : cases) {
        svc.on("GET", "/api/github/api/repos/o/r", c.answer);
        const auto e = failsWith<GitHubError>(api->githubJSON("/repos/o/r"));
        ASSERT_TRUE(e) << c.status;
        EXPECT_EQ(e->status, c.status);
        EXPECT_EQ(e->errorDescription(), *c.error);
    }
    // A success without usable JSON is no error: an empty 204, and below a 200 with plain text,
    // both read as missing.
    svc.on("GET", "/api/github/api/repos/o/r", Answer::empty(204));
    EXPECT_TRUE(QCoro::waitFor(api->githubJSON("/repos/o/r")).missing());
    svc.on("GET", "/api/github/api/repos/o/r", Answer::json(200, QByteArray(R"([{"name":"a"}])")));
    EXPECT_EQ(QCoro::waitFor(api->githubJSON("/repos/o/r"))[0]["name"].str(), QStringLiteral("a"));
    svc.on("GET", "/api/github/api/repos/o/r", Answer::text(200, "plain"));
    EXPECT_TRUE(QCoro::waitFor(api->githubJSON("/repos/o/r")).missing());
}

TEST_F(ApiTest, GitHubTransferFailureIsTheConnectionError) {
    // A client of its own, aimed at a local port where no server is expected, so the connection
    // fails before any reply. The error is then an APIError, because GitHub has refused nothing.
    API gone(QUrl(QStringLiteral("http://127.0.0.1:1")));
    const auto e = failsWith<APIError>(gone.githubJSON("/user"));
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->isConnection());
}

// GitHub's words are the reader's to see and the log's to keep: the log has
// them whole, as they came; before the program's advice they are cut, so
// the advice is what a few lines of the text always end with. Without the
// advice the words stay whole, for the painter to cut.
TEST_F(ApiTest, GitHubRefusalsAreLoggedWholeAndTheAdviceAfterThemStaysWhole) {
    // 22 characters repeated 500 times make 11,000, ending in a space, which is why the wants
    // below are trimmed.
    const QString longWords = QString::fromUtf8("Нет доступа к ресурсу ").repeated(500);
    struct Case {
        const char* name;
        int status;
        QString words;
        QString shown;  // the words as the text shows them, with the mark that ends them
    };
    const qsizetype most = GitHubError::kWordsBeforeAdvice;
    // The limit counts the ellipsis but not the added full stop: exactly `most` letters stay whole
    // and get a stop, while one more leaves most - 1 letters and the ellipsis. A space left at the
    // cut goes before the ellipsis is added.
    const Case cases[] = {
        {"short words", 404, QStringLiteral("Not Found"), QStringLiteral("Not Found.")},
        {"an override does not reach the text", 403, QString::fromUtf8("\u202eконец\u0007"),
         QString::fromUtf8("конец.")},
        {"words that just fit", 404, QString(most, QLatin1Char('w')), QString(most, QLatin1Char('w')) + '.'},
        // The cut's ellipsis ends the words: no full stop after it.
        {"one character more", 404, QString(most + 1, QLatin1Char('w')),
         QString(most - 1, QLatin1Char('w')) + QChar(0x2026)},
        {"long words", 403, longWords, longWords.left(most - 1).trimmed() + QChar(0x2026)},
        {"words that end their own sentence", 403, QStringLiteral("Must have admin rights to Repository."),
         QStringLiteral("Must have admin rights to Repository.")},
        {"long words without the advice", 500, longWords, longWords.trimmed()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        svc.on("GET", "/api/github/api/repos/o/r",
               Answer::json(c.status, QJsonDocument(QJsonObject{{"message", c.words}}).toJson()));
        // Must exist before the call, as it collects the warnings made while it lives.
        WarningLog log;
        const auto e = failsWith<GitHubError>(api->githubJSON("/repos/o/r?x=1"));
        ASSERT_TRUE(e);
        // 500 is the one status in this table without advice, so its long words are shown uncut.
        const bool advice = c.status != 500;
        EXPECT_EQ(e->errorDescription(), "GitHub: " + c.shown + (advice ? accessHint : QString()));
        // The path is logged without its query (?x=1), and the words are the ones GitHub sent,
        // before any cleaning or cutting, so even the override appears there in escaped form.
        const QString line = QStringLiteral("[tavlen] GitHub refused /repos/o/r with %1: ").arg(c.status) +
                             OutsideWords::logged(c.words);
        // Comparing with a list of one also proves that the refusal is logged once.
        EXPECT_EQ(log.lines().filter(QStringLiteral("GitHub refused")), QStringList{line});
    }
}
