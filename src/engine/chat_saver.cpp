#include "engine/chat_saver.h"

#include "engine/failure_text.h"
#include "service/api.h"
#include "service/translation.h"
#include "store.h"

namespace tavlen {

void ChatSaver::save(Store* store, const QString& chat, Body body) {
    auto it = chats_.find(chat);
    if (it != chats_.end()) {
        it->pending = std::move(body);
        return;
    }
    chats_.insert(chat, Queue{});
    run(store, chat, std::move(body));
}

void ChatSaver::run(QPointer<Store> store, QString chat, Body body) {
    [](ChatSaver* saver, QPointer<Store> store, QString chat, Body body) -> QCoro::Task<void> {
        std::exception_ptr failure;
        for (int attempt = 0; attempt < 2; ++attempt) {
            failure = nullptr;
            try {
                co_await API::shared().putChat(chat, body.title, body.created, body.updated, body.messages);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!store) co_return;
            // A newer version waiting replaces a failed one; no need to retry.
            if (!failure || saver->chats_.value(chat).pending) break;
        }
        if (failure && !saver->chats_.value(chat).pending)
            store->notify(L("Could not save the chat"), failureText(failure), false);
        co_await store->refreshBalance();
        if (!store) co_return;
        auto it = saver->chats_.find(chat);
        if (it == saver->chats_.end()) co_return;
        if (it->pending) {
            Body next = std::move(*it->pending);
            it->pending.reset();
            saver->run(store, chat, std::move(next));
        } else {
            saver->chats_.erase(it);
        }
    }(this, store, chat, std::move(body));
}

}  // namespace tavlen
