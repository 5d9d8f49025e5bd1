// The chat page and the composer while the open chat is
// loading or failed to load: the page is the conversation, not the new-chat
// screen; nothing can be sent and the composer says why, also once the user
// has typed; and its "Повторить" fetches the chat again.
#include <QTest>

#include "chat/bottom_composer.h"
#include "chat/chat_view.h"
#include "chat/composer_field.h"
#include "chat/error_banner.h"
#include "chat/send_button.h"
#include "design/btn.h"
#include "design/shell_button.h"
#include "design/text_block.h"
#include "shell/chats_list.h"
#include "support/real_input.h"
#include "view_composer_fixture.h"
#include "window/app_root.h"

using namespace tavlen;

namespace {
class ChatLoadView : public ComposerFixture {
protected:
    // A press and a release on the widget under `at` (window coordinates),
    // as a real click arrives, with the event loop turned in between.
    static void clickAt(QWidget& window, const QPoint& at) {
        QWidget* target = window.childAt(at);
        ASSERT_TRUE(target);
        QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(&window, at));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget* still = window.childAt(at);
        ASSERT_TRUE(still);
        QTest::mouseRelease(still, Qt::LeftButton, {}, still->mapFrom(&window, at));
        settle();
    }
    static QPoint centreIn(QWidget& window, QWidget* w) { return w->mapTo(&window, w->rect().center()); }

    void failLoad() {
        svc.on("GET", "/api/chats/c1", Answer::json(500, "{}"));
        store->openChat("c1");
        ASSERT_TRUE(waitUntil([&] { return store->chatLoadFailed(); }));
        settle();
    }
};
}  // namespace

TEST_F(ChatLoadView, AFailedLoadBlocksSendingAndRetryFetchesTheChatAgain) {
    Host host(1180);
    auto* bottom = new BottomComposer(*store, host.menus, &host.root);
    bottom->setGeometry(0, 300, 1180, 300);
    host.finish();
    failLoad();
    // A load failure is no failed answer: the error line stays away, the
    // composer says what failed.
    ErrorBanner* banner = bottom->banner();
    EXPECT_TRUE(banner->isHidden());
    Composer* composer = bottom->composer();
    ASSERT_FALSE(composer->retryButton()->isHidden());

    // Typing and Return send nothing while the chat is not here; the reason
    // stays in the composer once the placeholder is gone.
    composer->field()->setFocus();
    QTest::keyClicks(composer->field(), "hello");
    QTest::keyClick(composer->field(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(composer->canSend());
    EXPECT_TRUE(svc.requestsTo("POST", "/api/messages").isEmpty());
    EXPECT_EQ(composer->field()->placeholderText(), "Чат не загрузился");
    EXPECT_TRUE(composer->waitLine()->isVisible());
    EXPECT_TRUE(composer->waitLine()->text().startsWith("Чат не загрузился"));

    ASSERT_TRUE(composer->retryButton()->isVisible());

    svc.on("GET", "/api/chats/c1", Answer::json(200, R"({"messages":[{"id":"u","role":"user","content":"old"}]})"));
    clickAt(host.root, centreIn(host.root, composer->retryButton()));
    ASSERT_TRUE(waitUntil([&] { return store->messages().size() == 1; }));
    EXPECT_EQ(svc.requestsTo("GET", "/api/chats/c1").size(), 2);
    EXPECT_FALSE(store->chatLoadFailed());
    settle();
    EXPECT_TRUE(composer->retryButton()->isHidden());
    EXPECT_FALSE(composer->waitLine()->isVisible());
    EXPECT_TRUE(composer->canSend());
    EXPECT_EQ(composer->field()->placeholderText(), "Опишите задачу…");
}

TEST_F(ChatLoadView, TheComposerSaysItIsWaitingWhileTheChatLoads) {
    Host host(900);
    Composer* composer = place(host, QRect(0, 300, 900, 200));
    // The chat stays loading until the test has looked at the composer.
    Answer held;
    held.stallBeforeHead = true;
    svc.on("GET", "/api/chats/c1", held);
    store->setDraft("ready to go");
    store->openChat("c1");
    ASSERT_TRUE(waitUntil([&] { return store->chatLoading(); }));
    settle();
    EXPECT_FALSE(composer->canSend());
    EXPECT_EQ(composer->field()->placeholderText(), "Загрузка чата…");
    // With a draft in the field the placeholder is gone; the line says why.
    EXPECT_TRUE(composer->waitLine()->isVisible());
    EXPECT_EQ(composer->waitLine()->text(), "Чат загружается…");
    EXPECT_TRUE(composer->retryButton()->isHidden());
    ASSERT_TRUE(waitUntil([&] {
        svc.answerHeld(Answer::json(200, R"({"messages":[]})"));
        return !store->chatLoading();
    }));
    settle();
    EXPECT_TRUE(composer->canSend());
    EXPECT_FALSE(composer->waitLine()->isVisible());
}

TEST_F(ChatLoadView, ALoadingChatIsAConversationNotTheNewChatScreen) {
    svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[{"id":"c1","title":"Old one"}]})")));
    Answer held;  // answered once the loading conversation has been looked at
    held.stallBeforeHead = true;
    svc.on("GET", "/api/chats/c1", held);
    svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":5,"key_prefix":"tv_live_a…b"})")));
    QCoro::waitFor(store->start());
    AppRoot root(*store);
    root.resize(1180, 780);
    root.show();
    settle();
    auto* view = root.findChild<ChatView*>();
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->showsNewChat());
    // The chat is chosen in the side panel by a click.
    auto* list = root.findChild<ChatsList*>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return !store->chats().isEmpty(); }));
    settle();
    RealInput::click(list, list->rowRect(0).center().toPoint());
    ASSERT_TRUE(waitUntil([&] { return store->chatLoading(); }));
    settle();
    EXPECT_FALSE(view->showsNewChat());
    ASSERT_TRUE(view->bottomComposer());
    Composer* composer = view->bottomComposer()->composer();
    EXPECT_TRUE(composer->waitLine()->isVisible());
    EXPECT_EQ(composer->waitLine()->text(), "Чат загружается…");
    // The load fails: still the conversation, with the reason and the retry.
    ASSERT_TRUE(waitUntil([&] {
        svc.answerHeld(Answer::json(500, "{}"));
        return store->chatLoadFailed();
    }));
    settle();
    EXPECT_FALSE(view->showsNewChat());
    composer = view->bottomComposer()->composer();
    EXPECT_TRUE(composer->retryButton()->isVisible());
}

TEST_F(ChatLoadView, ErrorLineWithRetryRenders) {
    for (const char* theme : {"light", "dark"}) {
        setTheme(theme);
        for (int width : {1180, 900, 768, 640, 400}) {
            Host host(width, 360);
            auto* bottom = new BottomComposer(*store, host.menus, &host.root);
            bottom->setGeometry(0, 0, width, 360);
            host.finish();
            if (!store->chatLoadFailed()) failLoad();
            settle();
            EXPECT_FALSE(bottom->composer()->retryButton()->isHidden());
            host.root.grab().save(shotPath(QString("chat_load_failed_%1_%2").arg(theme).arg(width)));
        }
    }
}
