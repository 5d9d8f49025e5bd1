// An answer whose pieces come as fast as the connection carries them, in
// the window against the service double: the window takes megabytes of it
// and stays the user's, and «Стоп» pressed there closes the connection
// while the answer still pours.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cstdio>

#include "chat/bottom_composer.h"
#include "chat/composer.h"
#include "chat/composer_field.h"
#include "chat/md_chars.h"
#include "chat/message_row.h"
#include "chat/send_button.h"
#include "chat/transcript.h"
#include "engine/workspace.h"
#include "service/memory_return.h"
#include "shell/shell_fixture.h"
#include "support/answer_shapes.h"
#include "support/child_test.h"
#include "support/longest_body_guard.h"
#include "support/real_input.h"
#include "support/resident_bytes.h"
#include "window/app_root.h"

using namespace tavlen;

namespace {

// An event stream without end, one text piece per event, written as fast as
// the socket takes it.
Answer pouring(const QByteArray& piece) {
    Answer a = Answer::unendingEvents();
    a.endlessItem = R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":")" + piece +
                    "\"}}\n\n";
    return a;
}

struct Pour {
    const char* what;
    QByteArray piece;  // as JSON text
    QString shown;     // how the text begins
    bool agent = false;  // asked with a repository open: the agent answers
};
const Pour kPours[] = {
    {"one paragraph without end", "endless ", "endless endless"},
    {"a paragraph a piece", R"(endless\n\n)", "endless\n\nendless"},
    {"list items", R"(- endless\n)", "- endless\n- endless"},
    {"code blocks", R"(```\nendless\n)", "```\nendless\n```"},
    {"the agent's round", "endless ", "endless endless", true},
};

class FastAnswerView : public ShellFixture {
protected:
    void routes() {
        svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":100,"scope":"7"})")));
        svc.on("GET", "/api/models", Answer::json(200, QByteArray(R"({"data":[]})")));
        svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
        svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":""})")));
        svc.onPrefix("PUT", "/api/chats/", [](const RecordedRequest&) { return Answer::json(200, "{}"); });
    }
    static Composer* composerOf(QWidget& root) {
        for (BottomComposer* b : root.findChildren<BottomComposer*>())
            if (b->isVisible()) return b->composer();
        return nullptr;
    }
    static Transcript* transcriptOf(QWidget& root) {
        for (Transcript* t : root.findChildren<Transcript*>())
            if (t->isVisible()) return t;
        return nullptr;
    }
};

}  // namespace

// Megabytes of pieces are taken while the window shows them; the test then
// presses «Стоп» through the window: the turn ends quietly, with what came
// kept, and the connection is closed by the client, not by the bound on a
// reply's length (which would end the turn with a failure).
TEST_F(FastAnswerView, StopPressedWhileAnAnswerPoursClosesItsConnection) {
    LongestBodyGuard bound(256 << 20);
    routes();
    QCoro::waitFor(store->start());
    ASSERT_EQ(store->phase(), Store::Phase::signedIn);
    AppRoot root(*store);
    root.resize(1180, 780);
    root.show();
    settle();

    for (const Pour& c : kPours) {
        SCOPED_TRACE(c.what);
        svc.clearRequests();
        svc.on("POST", "/api/messages", pouring(c.piece));
        if (c.agent) {
            store->workspace().setRepo(RepoSel{"acme", "site", "main", "main"});
            store->workspace().setPaths({"README.md"});
        }
        store->newChat();
        settle();
        ComposerField* field = nullptr;
        ASSERT_TRUE(settleUntil([&] {
            for (ComposerField* f : root.findChildren<ComposerField*>())
                if (f->isVisible()) field = f;
            return field != nullptr;
        }));
        field->setFocus();
        QTest::keyClicks(field, "Hi");
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] { return store->running() && composerOf(root); }));

        // Eight megabytes of pieces: tens of thousands of them, the text
        // hundreds of kilobytes long, shown as it grows.
        const qint64 before = svc.bytesSent();
        const QString aid = store->messages().last().id;
        auto shown = [&] {
            Transcript* transcript = transcriptOf(root);
            MessageRow* row = transcript ? transcript->row(aid) : nullptr;
            return row ? row->revealedChars() : 0;
        };
        ASSERT_TRUE(settleUntil([&] { return svc.bytesSent() - before > (8 << 20) && shown() > 100; }, 60000));
        ASSERT_TRUE(store->running());
        ASSERT_EQ(svc.endlessWriting(), 1);
        // Keys typed meanwhile reach the composer.
        ComposerField* typing = nullptr;
        for (ComposerField* f : root.findChildren<ComposerField*>())
            if (f->isVisible()) typing = f;
        ASSERT_NE(typing, nullptr);
        QTest::keyClicks(typing, "ok");
        ASSERT_TRUE(settleUntil([&] {
            for (ComposerField* f : root.findChildren<ComposerField*>())
                if (f->isVisible() && f->draft() == "ok") return true;
            return false;
        }));

        SendButton* stop = composerOf(root)->sendButton();
        ASSERT_TRUE(stop->running());
        RealInput::click(stop);
        ASSERT_TRUE(settleUntil([&] { return !store->running() && svc.endlessWriting() == 0; }));
        EXPECT_EQ(store->error(), std::nullopt);
        const Message& m = store->messages().last();
        EXPECT_EQ(m.id, aid);
        EXPECT_FALSE(m.streaming);
        EXPECT_FALSE(m.failed);
        EXPECT_TRUE(m.text.startsWith(c.shown)) << m.text.left(40).toStdString();
        ASSERT_EQ(svc.requestsTo("POST", "/api/messages").size(), 1);
        EXPECT_EQ(svc.requestsTo("POST", "/api/messages").first().json().contains("tools"), c.agent);
        // The stopped answer shows whole.
        ASSERT_TRUE(settleUntil([&] {
            MessageRow* row = transcriptOf(root) ? transcriptOf(root)->row(aid) : nullptr;
            return row && row->revealedChars() == MdChars::count(store->messages().last().text);
        }));
    }
}

// The memory an answer holds, stopped and shown whole, in every shape, as
// a chat's answer and as the agent's: each row runs alone in a process of
// its own (the heap of a process that ran other tests says nothing). The
// shape first pours a little and is stopped, so that what the first answer
// of a process sets up for good (glyphs, caches) is not counted; then in a
// new chat it pours until it holds megabytes, is stopped with «Стоп» and
// revealed whole, its chat saved. What the process then holds for it (the
// freed heap handed back first) is under four times its text as the
// program keeps it (two bytes a character): the store's text, the chat's
// record of it and what the transcript keeps to show it.
class AnswerMemory : public FastAnswerView {
protected:
    // The process's own memory: the pages of its libraries and fonts are
    // not the answer's.
    static qint64 anonBytes() {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("RssAnon:")) return line.mid(8).trimmed().split(' ').first().toLongLong() * 1024;
        return -1;
    }

    static QByteArray textEvent(const QString& text) {
        const QJsonObject o{{"type", "content_block_delta"},
                            {"index", 0},
                            {"delta", QJsonObject{{"type", "text_delta"}, {"text", text}}}};
        return "data: " + QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n\n";
    }

    // Sends a message whose answer pours `chars` characters of `shape` at
    // once and then waits, stops it, and waits until it is shown whole and
    // saved.
    void pourAndStop(AppRoot& root, const AnswerShape& shape, qsizetype chars) {
        const QString piece = QString::fromUtf8(shape.piece).repeated(16);
        QList<QByteArray> chunks{*shape.start ? textEvent(QString::fromUtf8(shape.start)) : QByteArray(": start\n")};
        for (qsizetype sent = 0; sent < chars; sent += 64 * piece.size()) chunks << textEvent(piece).repeated(64);
        Answer a = Answer::stream(chunks);
        a.chunkDelayMs = 0;
        a.stallAfterChunk = int(chunks.size()) - 1;
        svc.on("POST", "/api/messages", a);
        chunks.clear();
        ComposerField* field = nullptr;
        ASSERT_TRUE(settleUntil([&] {
            for (ComposerField* f : root.findChildren<ComposerField*>())
                if (f->isVisible()) field = f;
            return field != nullptr && store->messages().isEmpty();
        }));
        field->setFocus();
        QTest::keyClicks(field, "Hi");
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] { return store->running() && composerOf(root); }));
        const QString aid = store->messages().last().id;
        ASSERT_TRUE(settleUntil([&] { return store->messages().last().text.size() >= chars; }, 120000));
        RealInput::click(composerOf(root)->sendButton());
        ASSERT_TRUE(settleUntil([&] { return !store->running() && svc.stalledConnections() == 0; }, 60000));
        // Shown whole, and its save answered.
        ASSERT_TRUE(settleUntil(
            [&] {
                MessageRow* row = transcriptOf(root) ? transcriptOf(root)->row(aid) : nullptr;
                bool saved = false;
                for (const RecordedRequest& r : svc.requests()) saved = saved || r.method == "PUT";
                return saved && !store->unsent() && row &&
                       row->revealedChars() == MdChars::count(store->messages().last().text);
            },
            60000));
        settle();
        // The double keeps what it was sent and the answer it poured: not
        // the window's.
        svc.clearRequests();
        svc.on("POST", "/api/messages", Answer::json(500, "{}"));
    }
};

TEST_F(AnswerMemory, DISABLED_AnAnswerHoldsAFewTimesItsTextAlone) {
    const AnswerShape& shape = kAnswerShapes[qEnvironmentVariableIntValue("TAVLEN_ANSWER_SHAPE")];
    const bool agent = qEnvironmentVariableIntValue("TAVLEN_ANSWER_AGENT") != 0;
    LongestBodyGuard bound(256 << 20);
    routes();
    QCoro::waitFor(store->start());
    ASSERT_EQ(store->phase(), Store::Phase::signedIn);
    AppRoot root(*store);
    root.resize(1180, 780);
    root.show();
    settle();
    if (agent) {
        store->workspace().setRepo(RepoSel{"acme", "site", "main", "main"});
        store->workspace().setPaths({"README.md"});
    }
    pourAndStop(root, shape, 100'000);
    store->newChat();
    settle();
    returnFreedMemory();
    const qint64 before = anonBytes();
    pourAndStop(root, shape, 4'000'000);
    returnFreedMemory();
    const qint64 held = anonBytes() - before;
    const qint64 text = store->messages().last().text.size() * 2;
    std::printf("%s %s: text %lld MB, held %lld MB (%.1f times)\n", agent ? "agent" : "chat", shape.name, text >> 20,
                held >> 20, double(held) / double(text));
    EXPECT_GE(text, 8'000'000);
    EXPECT_LT(held, 4 * text);
}

class AnswerMemoryRows : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(AnswerMemoryRows, HoldsAFewTimesItsText) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory in quarantine by design";
#endif
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVLEN_ANSWER_SHAPE"), QString::number(std::get<0>(GetParam())));
    env.insert(QStringLiteral("TAVLEN_ANSWER_AGENT"), std::get<1>(GetParam()) ? "1" : "0");
    const ChildTest run = runChildTest(QStringLiteral("AnswerMemory.DISABLED_AnAnswerHoldsAFewTimesItsTextAlone"), env);
    EXPECT_TRUE(run.passed()) << run.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shapes, AnswerMemoryRows,
                         ::testing::Combine(::testing::Range(0, int(std::size(kAnswerShapes))), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(kAnswerShapes[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) ? "_agent" : "_chat");
                         });
