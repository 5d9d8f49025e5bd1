// The agent loop end to end: rounds with tool calls against the service double.
#include "engine/chat_session.h"
#include "engine/agent_tools.h"
#include "chat_engine_fixture.h"

using namespace tavlen;

namespace {
// Gives each test a workspace with a repository already chosen and its tree already filled in, so
// a turn can start calling tools without fetching anything from GitHub first. Tests that need the
// tree to be loaded empty the paths again themselves.
class AgentLoop : public ChatEngineFixture {
protected:
    // The base set-up runs first because the lines after it already use the store.
    void SetUp() override {
        ChatEngineFixture::SetUp();
        Workspace& ws = store->workspace();
        ws.setRepo(RepoSel{"acme", "site", "main", "main"});
        // Several expectations depend on exactly these four paths: the two files under src are
        // what list_files prints, and the first segments make up the top-level list in the system
        // prompt.
        ws.setPaths({"README.md", "src/app.cpp", "src/app.h", "docs/x/y.md"});
    }
};
}  // namespace

TEST_F(AgentLoop, TwoRoundsWithToolCallsAreSentStoredAndSaved) {
    // The arguments of c1 arrive in two pieces, {"pa and th":"src"}, and neither is valid JSON
    // alone, so the loop has to join them before the call can run. The call c2 names a tool that
    // does not exist and gets no input at all.
    svc.queue("POST", "/api/messages",
              {answerOf({textDelta("Looking"), toolStart(1, "c1", "list_files"), toolInput(1, R"({"pa)"),
                         toolInput(1, R"(th":"src"})"), toolStart(2, "c2", "nope"), stop("tool_use")}),
               answerOf({textDelta("Done."), stop()})});
    sendText("What is in src?");
    ASSERT_TRUE(waitForIdle());
    // The save is waited for on its own, because the checks below read the document from the
    // recorded PUT.
    ASSERT_TRUE(waitForPuts(1));

    const auto reqs = messageRequests();
    ASSERT_EQ(reqs.size(), 2);
    const QJsonObject first = reqs[0].json();
    EXPECT_EQ(first["tools"].toArray().size(), 8);
    EXPECT_EQ(first["tool_choice"].toObject(), (QJsonObject{{"type", "auto"}}));
    const QString system = first["system"].toString();
    EXPECT_TRUE(system.contains("Repository: acme/site (branch main)."));
    // Each path is cut to its first segment, repeats are dropped and the rest is sorted:
    // src/app.cpp and src/app.h give one src, and docs/x/y.md gives docs.
    EXPECT_TRUE(system.contains("Top-level entries: README.md, docs, src\n"));
    EXPECT_TRUE(system.endsWith("<memory>\nlikes tea\n</memory>"));

    // The second request carries the first round and its results.
    const QJsonArray second = reqs[1].json()["messages"].toArray();
    // The three messages are the user's question, the assistant's round with its two calls, and
    // one message holding both results.
    ASSERT_EQ(second.size(), 3);
    // The call without any input still goes out with an empty object as its input, next to the
    // joined arguments of c1.
    EXPECT_EQ(second[1].toObject(), QJsonDocument::fromJson(R"({"role":"assistant","content":[
        {"type":"text","text":"Looking"},
        {"type":"tool_use","id":"c1","name":"list_files","input":{"path":"src"}},
        {"type":"tool_use","id":"c2","name":"nope","input":{}}]})")
                                        .object());
    const QJsonArray results = second[2]["content"].toArray();
    ASSERT_EQ(results.size(), 2);
    // The names are given relative to the listed folder, so src/app.cpp becomes app.cpp, one per
    // line.
    EXPECT_EQ(results[0].toObject(),
              (QJsonObject{
                  {"type", "tool_result"}, {"tool_use_id", "c1"}, {"content", "app.cpp\napp.h"}, {"is_error", false}}));
    // A call to an unknown tool does not end the turn. The model gets an error result that lists
    // the real tools, and the next round goes ahead.
    EXPECT_TRUE(results[1]["content"].toString().startsWith("Error: Unknown tool nope. Available: list_files, "));
    EXPECT_TRUE(results[1]["is_error"].toBool());

    // The shown message.
    const Message& m = store->messages().last();
    // The texts of separate rounds are joined with a blank line between them.
    EXPECT_EQ(m.text, "Looking\n\nDone.");
    ASSERT_EQ(m.steps.size(), 2);
    EXPECT_EQ(m.steps[0].status, ToolStep::Status::done);
    EXPECT_EQ(m.steps[0].label, QString("src"));
    EXPECT_EQ(m.steps[0].args, R"({"path":"src"})");
    EXPECT_EQ(m.steps[1].status, ToolStep::Status::error);
    EXPECT_FALSE(m.failed);

    // The saved entry: tool parts, then text; the wire of both rounds.
    const QJsonObject entry = puts().last()["messages"][1].toObject();
    EXPECT_EQ(entry["status"].toString(), "done");
    EXPECT_EQ(entry["content"].toString(), "Looking\n\nDone.");
    const QJsonArray parts = entry["parts"].toArray();
    // Two tool parts, one for each call, and a single text part that holds the joined text of both
    // rounds.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0]["call"].toObject(), QJsonDocument::fromJson(R"({"id":"c1","name":"list_files",
        "args":"{\"path\":\"src\"}","status":"done","label":"src","output":"app.cpp\napp.h"})")
                                               .object());
    EXPECT_EQ(parts[2].toObject(), (QJsonObject{{"kind", "text"}, {"text", "Looking\n\nDone."}}));
    const QJsonArray wire = entry["wire"].toArray();
    // Four entries: the assistant message with both calls, one tool message for each call, and the
    // closing assistant text. The user's question is not part of the answer's wire.
    ASSERT_EQ(wire.size(), 4);
    // The saved wire has another shape than the request: arguments are kept as a JSON string, so
    // the missing input of c2 is written as "{}" and not as an object.
    EXPECT_EQ(wire[0]["tool_calls"][1]["function"]["arguments"].toString(), "{}");
    EXPECT_EQ(wire[1].toObject(),
              (QJsonObject{{"role", "tool"}, {"tool_call_id", "c1"}, {"content", "app.cpp\napp.h"}}));
    EXPECT_EQ(wire[2]["tool_call_id"].toString(), "c2");
    // The wire does not record that a call failed. Only the text of the result, which starts with
    // "Error:", carries it into the saved chat.
    EXPECT_FALSE(wire[2].toObject().contains("is_error"));
    EXPECT_EQ(wire[3].toObject(), (QJsonObject{{"role", "assistant"}, {"content", "Done."}}));

    // Reopened, the history sent next time rebuilds both rounds.
    const QList<QJsonObject> history = store->session().wire();
    // The rebuilt history has the request's shape again: the question, the round with its calls,
    // one message with both results, and the final text. The two separate tool entries of the wire
    // are merged, which is why four wire entries and one question still make four messages.
    ASSERT_EQ(history.size(), 4);
    EXPECT_EQ(history[3]["content"].toArray(), (QJsonArray{QJsonObject{{"type", "text"}, {"text", "Done."}}}));
}

// The first message is sent without the test having set any connection state, and it carries
// tools. Only after setConnected(false) does the request leave the tools key out altogether.
TEST_F(AgentLoop, UnknownConnectionRunsTheAgentAndDisconnectedRunsPlain) {
    svc.on("POST", "/api/messages", answerOf({textDelta("ok"), stop()}));
    sendText("a");
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(messageRequests().last().json().contains("tools"));
    store->workspace().setConnected(false);
    sendText("b");
    ASSERT_TRUE(waitForIdle());
    EXPECT_FALSE(messageRequests().last().json().contains("tools"));
}

TEST_F(AgentLoop, ARetryableErrorBeforeAnythingIsRetriedAndAfterAToolStartIsNot) {
    // The pause before the cut lets the tool start arrive before the connection breaks.
    Answer cutAfterStart = Answer::stream({toolStart(0, "c1", "list_files"), ": pad\n\n"});
    cutAfterStart.chunkDelayMs = 150;
    cutAfterStart.resetAfterChunk = 1;
    svc.queue("POST", "/api/messages",
              {Answer::json(503, "{}"), answerOf({textDelta("R1"), toolStart(0, "c0", "list_files"), stop()}),
               cutAfterStart});
    sendText("go");
    ASSERT_TRUE(waitForIdle());
    // One request for the 503, one for its retry and one for the round that was cut, which is not
    // sent again because a tool start had already arrived.
    EXPECT_EQ(messageRequests().size(), 3);
    const Message& m = store->messages().last();
    // The step of the failed round is gone; the earlier one stays.
    ASSERT_EQ(m.steps.size(), 1);
    EXPECT_EQ(m.steps[0].id, "c0");
    EXPECT_EQ(m.text, "R1");
    // The error is reported, but the message itself does not count as failed.
    EXPECT_FALSE(m.failed);
    EXPECT_TRUE(store->error());
    ASSERT_TRUE(waitForPuts(1));
    // Only the finished round is in the wire.
    EXPECT_EQ(puts().last()["messages"][1]["wire"].toArray().size(), 2);
}

TEST_F(AgentLoop, TheFortiethRoundEndsTheTurnWithoutSendingItsResults) {
    int n = 0;
    // The model asks for another call every time, so nothing but the loop's own limit can end this
    // turn. The counter gives each call its own id, c0 to c39.
    svc.on("POST", "/api/messages", [&](const RecordedRequest&) {
        return answerOf({toolStart(0, QString("c%1").arg(n++), "list_files"), stop("tool_use")});
    });
    sendText("loop");
    // Forty round trips are awaited here, hence the longer limit.
    ASSERT_TRUE(waitForIdle(30000));
    EXPECT_EQ(messageRequests().size(), 40);
    const Message& m = store->messages().last();
    EXPECT_EQ(m.steps.size(), 40);
    EXPECT_FALSE(m.failed);
    // The calls of the last round are run as well, so its step is done like the others. Only the
    // request that would have carried its result, the forty-first, is not made.
    for (const ToolStep& s : m.steps) EXPECT_EQ(s.status, ToolStep::Status::done);
}

TEST_F(AgentLoop, StopWhileStreamingClosesTheTurnNotFailed) {
    Answer stall = Answer::stream({textDelta("Partial"), toolStart(0, "c", "list_files")});
    // Counting from zero, both chunks are sent and then the answer hangs, so the turn can only end
    // through the stop below.
    stall.stallAfterChunk = 1;
    svc.on("POST", "/api/messages", stall);
    sendText("go");
    // The step comes from the second chunk, so once it shows, the text before it has arrived too
    // and stop() meets a half-finished round.
    ASSERT_TRUE(waitUntil([&] { return !store->messages().last().steps.isEmpty(); }));
    store->stop();
    ASSERT_TRUE(waitForIdle());
    const Message& m = store->messages().last();
    EXPECT_EQ(m.text, "Partial");
    EXPECT_FALSE(m.failed);
    ASSERT_EQ(m.steps.size(), 1);
    EXPECT_EQ(m.steps[0].status, ToolStep::Status::error);  // still running when the turn closed
    EXPECT_FALSE(store->error());
    EXPECT_EQ(messageRequests().size(), 1);
    ASSERT_TRUE(waitForPuts(1));
    const QJsonObject entry = puts().last()["messages"][1].toObject();
    // No round was finished, so there is nothing to replay and the key is left out. The partial
    // text is still saved, with the status of a normal answer.
    EXPECT_FALSE(entry.contains("wire"));
    EXPECT_EQ(entry["status"].toString(), "done");
}

TEST_F(AgentLoop, WithoutARepositoryAfterLoadingTheTurnFailsWithoutARequest) {
    store->workspace().setPaths({});
    store->workspace().setRepo(RepoSel{"a", "b", "c", "c"});
    // The repository is still chosen when the message is sent and disappears while the turn
    // fetches the memory. This reaches the check that comes after loading, not the choice made at
    // the start.
    svc.on("GET", "/api/memory", [&](const RecordedRequest&) {
        store->workspace().setRepo(std::nullopt);
        return Answer::json(200, "{}");
    });
    sendText("go");
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(messageRequests().isEmpty());
    EXPECT_TRUE(store->messages().last().failed);
    // This failure is marked on the message alone; no error text is set in the store.
    EXPECT_FALSE(store->error());
}

TEST_F(AgentLoop, TheFirstRoundListsTheTopLevelOfTheTreeItLoaded) {
    // Without the paths from SetUp the turn has to fetch the tree before it can write the system
    // prompt.
    store->workspace().setPaths({});
    // The folder web appears twice, as its own entry and as the start of web/index.html, but must
    // be listed once. Makefile comes later in the reply and still sorts first.
    svc.on("GET", "/api/github/api/repos/acme/site/git/trees/main",
           Answer::json(200, R"({"tree":[{"path":"web/index.html","type":"blob","size":3},)"
                             R"({"path":"Makefile","type":"blob"},{"path":"web","type":"tree"}]})"));
    svc.queue("POST", "/api/messages", {answerOf({textDelta("Hi"), stop()})});
    sendText("hello");
    ASSERT_TRUE(waitForIdle());
    const auto reqs = messageRequests();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_TRUE(reqs[0].json()["system"].toString().contains("\nTop-level entries: Makefile, web\n"));
}

TEST_F(AgentLoop, AToolCallAnnouncedTwiceIsListedAndRunTwice) {
    svc.queue("POST", "/api/messages",
              {answerOf({toolStart(1, "c1", "list_files"), toolStart(1, "c1", "list_files"), toolInput(1, "{}"),
                         stop("tool_use")}),
               answerOf({textDelta("ok"), stop()})});
    sendText("twice");
    ASSERT_TRUE(waitForIdle());
    const QList<ToolStep> steps = store->messages().last().steps;
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0].status, ToolStep::Status::done);
    const QJsonArray results = messageRequests()[1].json()["messages"].toArray().last()["content"].toArray();
    EXPECT_EQ(results.size(), 2);
}

TEST_F(AgentLoop, EachCallKeepsItsOwnStepWhenTheModelReusesItsIds) {
    // Packs the start of a call and its complete arguments into one chunk. The JSON is compact so
    // that the stored arguments can later be compared with it byte for byte.
    const auto command = [](int index, const QString& id, const QString& cmd) {
        return toolStart(index, id, "run_command") +
               toolInput(index, QJsonDocument(QJsonObject{{"cmd", cmd}}).toJson(QJsonDocument::Compact));
    };
    // A reset after the tool start fails a round whose step was never run.
    Answer failsAfterStart = Answer::stream({command(0, "call_0_0", "ls src"), ": pad\n\n"});
    failsAfterStart.chunkDelayMs = 150;
    failsAfterStart.resetAfterChunk = 1;
    struct Case {
        const char* name;
        QList<Answer> rounds;
        QStringList commands;  // the steps left, in order
    };
    const QList<Case> cases{
        {"ids repeated in a round and across rounds",
         {answerOf({command(0, "call_0_0", "help"), command(1, "call_0_0", "find"), stop("tool_use")}),
          answerOf({command(0, "call_0_0", "git status"), stop("tool_use")}),
          answerOf({command(0, "call_0_1", "ls"), command(1, "call_0_0", "wc -l README.md"), stop("tool_use")}),
          answerOf({textDelta("Done."), stop()})},
         {"help", "find", "git status", "ls", "wc -l README.md"}},
        {"a later round that reuses an id fails",
         {answerOf({command(0, "call_0_0", "help"), stop("tool_use")}), failsAfterStart},
         {"help"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        svc.queue("POST", "/api/messages", c.rounds);
        // Both cases run in the same chat and the recorded saves pile up, so the wait below counts
        // from here.
        const qsizetype putsBefore = puts().size();
        sendText(c.name);
        ASSERT_TRUE(waitForIdle());
        ASSERT_TRUE(waitForPuts(int(putsBefore) + 1));

        // What each command prints on its own, run again on the same tree.
        QStringList outputs;
        QList<bool> errors;
        for (const QString& cmd : c.commands) {
            // The expected output comes from running the command directly on the same workspace,
            // so the test does not depend on the exact wording of any command.
            const auto alone = QCoro::waitFor(AgentTools::run(
                "run_command", QJsonDocument(QJsonObject{{"cmd", cmd}}).toJson(QJsonDocument::Compact),
                store->workspace()));
            outputs << alone.text;
            errors << alone.isError;
        }
        QStringList distinct = outputs;
        distinct.removeDuplicates();
        // If two commands printed the same text, outputs swapped between their steps would go
        // unnoticed.
        ASSERT_EQ(distinct.size(), outputs.size()) << "the fixture's commands must print apart";

        const QList<ToolStep> shown = store->messages().last().steps;
        // Tool parts are saved before the text part, so part i belongs to shown step i.
        const QJsonArray saved = puts().last()["messages"].toArray().last()["parts"].toArray();
        ASSERT_EQ(shown.size(), c.commands.size());
        for (qsizetype i = 0; i < c.commands.size(); ++i) {
            SCOPED_TRACE(c.commands[i].toStdString());
            const ToolStep& step = shown[i];
            EXPECT_EQ(step.label, c.commands[i]);
            EXPECT_EQ(step.args, QJsonDocument(QJsonObject{{"cmd", c.commands[i]}}).toJson(QJsonDocument::Compact));
            EXPECT_EQ(step.output, outputs[i]);
            EXPECT_EQ(step.status, errors[i] ? ToolStep::Status::error : ToolStep::Status::done);
            const QJsonObject call = saved[i]["call"].toObject();
            EXPECT_EQ(call["label"].toString(), c.commands[i]);
            EXPECT_EQ(call["output"].toString(), outputs[i]);
            EXPECT_EQ(call["status"].toString(), errors[i] ? "error" : "done");
        }
    }
}

TEST(AgentLoopTools, CatalogueLabelsAndCleaning) {
    QStringList names;
    for (const QJsonObject& d : AgentTools::definitions()) {
        names << d["name"].toString();
        // The default of true makes a schema without this key fail as well; it has to be present
        // and false.
        EXPECT_FALSE(d["input_schema"]["additionalProperties"].toBool(true));
        EXPECT_TRUE(d["input_schema"]["required"].isArray());
    }
    EXPECT_EQ(names, (QStringList{"list_files", "read_file", "write_file", "edit_file", "delete_file", "search_files",
                                  "run_command", "propose_commit"}));
    // The label is the cleaned path: the leading ./ and the closing slash are dropped.
    EXPECT_EQ(AgentTools::label("read_file", R"({"file_path":"./src/a.cpp/"})"), QString("src/a.cpp"));
    EXPECT_EQ(AgentTools::label("run_command", R"({"cmd":"ls"})"), QString("ls"));
    EXPECT_EQ(AgentTools::label("read_file", ""), std::nullopt);
    // The order of cleaning shows in the results. Leading ./ runs go first and outer slashes after
    // them, so .//a becomes /a and then a, while /./a loses only its slash and stays ./a. Slashes
    // inside a path and a parent reference are left as they are.
    for (auto [in, out] : std::initializer_list<std::pair<const char*, const char*>>{{" ./././a ", "a"},
                                                                                     {"///a//", "a"},
                                                                                     {".//a", "a"},
                                                                                     {"/./a", "./a"},
                                                                                     {".", ""},
                                                                                     {"./", ""},
                                                                                     {"/", ""},
                                                                                     {"a//b", "a//b"},
                                                                                     {"..", ".."}})
        EXPECT_EQ(AgentTools::clean(in), out) << in;

    Workspace ws;
    // An array is valid JSON but not an object, so the call is refused with a message the model
    // can act on, and no label is given.
    const auto bad = QCoro::waitFor(AgentTools::run("list_files", "[]", ws));
    EXPECT_TRUE(bad.isError);
    EXPECT_EQ(bad.text, "Invalid arguments: not a JSON object. Call the tool again with valid JSON.");
    EXPECT_FALSE(bad.label);
    const auto empty = QCoro::waitFor(AgentTools::run("list_files", "", ws));
    EXPECT_EQ(empty.text, "(empty repository)");
    EXPECT_EQ(empty.label, QString("/"));
}
