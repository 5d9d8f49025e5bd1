// A chat that did not load, chosen in the side panel of the real window:
// no error line about an answer (none was asked for), the composer says
// what failed in the service's words or with the status it answered, and
// offers "Повторить" only where fetching again can succeed.
#include <QTest>

#include "chat/bottom_composer.h"
#include "chat/chat_view.h"
#include "chat/composer.h"
#include "chat/error_banner.h"
#include "design/btn.h"
#include "design/text_block.h"
#include "shell/chats_list.h"
#include "support/real_input.h"
#include "view_composer_fixture.h"
#include "window/app_root.h"

using namespace tavlen;

namespace {
class LoadFailure : public ComposerFixture {};
}  // namespace

TEST_F(LoadFailure, TheComposerSaysWhatFailedAndRetriesOnlyWhereItCanWork) {
    const struct {
        const char* id;
        std::optional<Answer> answer;  // none: the request is never sent
        const char* reason;
        bool retry;
    } cases[] = {
        {"c500", Answer::json(500, "{}"), "Сервис ответил ошибкой 500. Попробуйте чуть позже.", true},
        {"c404", Answer::json(404, R"({"error":"not_found"})"), "Сервис отклонил запрос: ошибка 404.", false},
        {"ccut", Answer::json(200, R"({"messages":[{"id":"u","role":"us)"), "Ответ сервиса не удалось прочитать.", true},
        {"c402", Answer::json(402, R"({"error":"insufficient_balance"})"), "Недостаточно токенов. Пополните баланс.",
         false},
        // An id the service cannot take as one path segment never loads.
        {"..", std::nullopt, "У этой записи неподходящий идентификатор, запрос не отправлен.", false},
    };
    QByteArray items;
    for (const auto& c : cases) {
        if (!items.isEmpty()) items += ',';
        items += QByteArray(R"({"id":")") + c.id + R"(","title":"Chat )" + c.id + R"("})";
        if (c.answer) svc.on("GET", QByteArray("/api/chats/") + c.id, *c.answer);
    }
    svc.on("GET", "/api/chats", Answer::json(200, "{\"items\":[" + items + "]}"));
    svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":5,"key_prefix":"tv_live_a…b"})")));
    QCoro::waitFor(store->start());
    AppRoot root(*store);
    root.resize(1180, 780);
    root.show();
    settle();
    auto* list = root.findChild<ChatsList*>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return store->chats().size() == std::size(cases); }));
    settle();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        svc.clearRequests();
        const int row = list->rowOf(QString::fromUtf8(c.id));
        ASSERT_GE(row, 0);
        RealInput::click(list, list->rowRect(row).center().toPoint());
        ASSERT_TRUE(waitUntil([&] { return store->chatLoadFailed(); }));
        settle();
        auto* view = root.findChild<ChatView*>();
        ASSERT_TRUE(view && view->bottomComposer());
        Composer* composer = view->bottomComposer()->composer();
        EXPECT_TRUE(view->bottomComposer()->banner()->isHidden()) << view->bottomComposer()->banner()->text().toStdString();
        EXPECT_FALSE(store->error().has_value());
        EXPECT_TRUE(composer->waitLine()->isVisible());
        EXPECT_EQ(composer->waitLine()->text(), QString::fromUtf8("Чат не загрузился. ") + QString::fromUtf8(c.reason));
        EXPECT_EQ(composer->retryButton()->isVisible(), c.retry);
        if (!c.answer) EXPECT_TRUE(svc.requests().isEmpty());
        root.grab().save(shotPath(QString("chat-load-failure-%1").arg(c.retry ? "retry" : "final")));
    }

    // Where the retry is offered, it fetches the chat again and the chat
    // opens once the service gives it.
    const int row = list->rowOf("c500");
    RealInput::click(list, list->rowRect(row).center().toPoint());
    ASSERT_TRUE(waitUntil([&] { return store->chatLoadFailed(); }));
    settle();
    Composer* composer = root.findChild<ChatView*>()->bottomComposer()->composer();
    ASSERT_TRUE(composer->retryButton()->isVisible());
    svc.on("GET", "/api/chats/c500", Answer::json(200, R"({"messages":[{"id":"u","role":"user","content":"old"}]})"));
    RealInput::click(composer->retryButton());
    ASSERT_TRUE(waitUntil([&] { return store->messages().size() == 1; }));
    EXPECT_FALSE(store->chatLoadFailed());
}
