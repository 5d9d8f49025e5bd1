// An answer whose pieces come as fast as the connection carries them, in
// the window against the service double: the window takes megabytes of it
// and stays the user's, and «Стоп» pressed there closes the connection
// while the answer still pours.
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

// Run alone by the test below: the heap of a process that ran other tests
// says nothing. Tens of megabytes of one paragraph are streamed, stopped and
// shown whole; what the process holds for them meanwhile, and then (the
// freed heap handed back first), is a few times the text as the program
// keeps it (two bytes a character), not tens of times.
TEST_F(FastAnswerView, DISABLED_AStreamedParagraphHoldsAFewTimesItsTextAlone) {
    LongestBodyGuard bound(256 << 20);
    routes();
    QCoro::waitFor(store->start());
    ASSERT_EQ(store->phase(), Store::Phase::signedIn);
    AppRoot root(*store);
    root.resize(1180, 780);
    root.show();
    settle();
    svc.on("POST", "/api/messages", pouring(QByteArray("endless ").repeated(64)));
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
    settle();
    returnFreedMemory();
    const qint64 before = residentBytes();
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return store->running() && composerOf(root); }));
    const QString aid = store->messages().last().id;
    qint64 peak = before;
    ASSERT_TRUE(settleUntil([&] {
        peak = std::max(peak, residentBytes());
        return store->messages().last().text.size() > (4 << 20);
    }, 120000));
    RealInput::click(composerOf(root)->sendButton());
    ASSERT_TRUE(settleUntil([&] {
        peak = std::max(peak, residentBytes());
        return !store->running() && svc.endlessWriting() == 0;
    }));
    ASSERT_TRUE(settleUntil([&] {
        peak = std::max(peak, residentBytes());
        MessageRow* row = transcriptOf(root) ? transcriptOf(root)->row(aid) : nullptr;
        return row && row->revealedChars() == MdChars::count(store->messages().last().text);
    }, 60000));
    settle();
    returnFreedMemory();
    const qint64 held = residentBytes() - before;
    const qint64 text = store->messages().last().text.size() * 2;
    std::printf("text %lld MB, peak %lld MB (%.1f times), held %lld MB (%.1f times)\n", text >> 20,
                (peak - before) >> 20, double(peak - before) / double(text), held >> 20, double(held) / double(text));
    // While it pours, the part revealed so far is a copy of its own and the
    // turn's text is copied once a frame as it grows past a showing, and once
    // stopped the chat's record and the body of its save hold it a moment
    // too: more than after, but still a fixed multiple.
    EXPECT_LT(peak - before, 6 * text);
    EXPECT_LT(held, 4 * text);
}

TEST_F(FastAnswerView, AStreamedParagraphHoldsAFewTimesItsText) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory in quarantine by design";
#endif
    const ChildTest run = runChildTest(QStringLiteral("FastAnswerView.DISABLED_AStreamedParagraphHoldsAFewTimesItsTextAlone"));
    EXPECT_TRUE(run.passed()) << run.out.toStdString();
}
