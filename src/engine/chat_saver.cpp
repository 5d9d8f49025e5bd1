#include "engine/chat_saver.h"

#include <QCoroSignal>
#include <utility>

#include "engine/back_off.h"
#include "engine/failure_text.h"
#include "engine/open_writes.h"
#include "service/api.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

namespace {
// Whether a failed save may be tried again: not for a refusal of the request
// itself (4xx), which the same body would meet again.
bool worthRetrying(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const APIError& e) {
        return e.retryable();
    } catch (...) {
    }
    return false;
}
}  // namespace

ChatSaver::~ChatSaver() {
    *gone_ = true;
    // Whoever waits for a queue of a saver that is gone is not woken: the
    // store it would go on with is going too.
    for (const Queue& q : std::as_const(chats_)) q.dropped->cancel();
    chats_.clear();
}

void ChatSaver::save(Store* store, const QString& chat, Body body) {
    if (!OpenWrites::instance().current(body.era)) return;
    auto it = chats_.find(chat);
    if (it != chats_.end()) {
        it->pending = std::move(body);
        return;
    }
    const quint64 generation = ++generations_;
    chats_.insert(chat, Queue{generation, std::nullopt, {}, std::make_shared<CancelFlag>(), std::make_shared<CancelFlag>()});
    run(store, chat, generation, std::move(body));
}

std::optional<ChatSaver::Body> ChatSaver::newest(const QString& chat) const {
    const auto it = chats_.constFind(chat);
    if (it == chats_.constEnd()) {
        const auto failed = unsaved_.constFind(chat);
        if (failed == unsaved_.constEnd()) return std::nullopt;
        return *failed;
    }
    return it->pending ? *it->pending : it->out;
}

QCoro::Task<void> ChatSaver::finish() {
    const std::shared_ptr<bool> gone = gone_;
    // A turn that ends meanwhile queues a save of its own: it is waited for too.
    while (!*gone && !chats_.isEmpty()) {
        const TaskHandle ended = chats_.begin()->ended;
        if (!ended->isCancelled()) co_await qCoro(ended.get(), &CancelFlag::cancelled);
    }
}

QCoro::Task<void> ChatSaver::settle(QString chat) {
    unsaved_.remove(chat);
    auto it = chats_.find(chat);
    if (it == chats_.end()) co_return;
    it->pending.reset();
    it->dropped->cancel();
    const TaskHandle ended = it->ended;
    if (!ended->isCancelled()) co_await qCoro(ended.get(), &CancelFlag::cancelled);
}

void ChatSaver::drop() {
    // Taken out first: a waiter woken here may queue or settle again.
    unsaved_.clear();
    const QHash<QString, Queue> queues = std::exchange(chats_, {});
    for (const Queue& q : queues) q.dropped->cancel();
    for (const Queue& q : queues) q.ended->cancel();
}

void ChatSaver::retitle(const QString& chat, const QString& to, const std::optional<QString>& onlyFrom) {
    const auto fits = [&](const Body& b) { return b.title != to && (!onlyFrom || b.title == *onlyFrom); };
    if (const auto failed = unsaved_.find(chat); failed != unsaved_.end() && fits(*failed)) failed->title = to;
    const auto it = chats_.find(chat);
    if (it == chats_.end()) return;
    if (it->pending) {
        if (fits(*it->pending)) it->pending->title = to;
        return;
    }
    if (!fits(it->out)) return;
    Body again = it->out;
    again.title = to;
    it->pending = std::move(again);
}

void ChatSaver::close(const QString& chat) {
    const auto it = chats_.find(chat);
    if (it == chats_.end()) return;
    const TaskHandle ended = it->ended;
    chats_.erase(it);
    ended->cancel();
}

bool ChatSaver::alive(const QString& chat, quint64 generation) const {
    auto it = chats_.constFind(chat);
    return it != chats_.constEnd() && it->generation == generation;
}

void ChatSaver::run(QPointer<Store> store, QString chat, quint64 generation, Body body) {
    // Kept beside the request (the messages are shared, not copied) for a
    // chat opened while it is out.
    if (const auto it = chats_.find(chat); it != chats_.end()) it->out = body;
    [](ChatSaver* saver, std::shared_ptr<bool> gone, QPointer<Store> store, QString chat, quint64 generation,
       Body body) -> QCoro::Task<void> {
        const TaskHandle dropped = saver->chats_.value(chat).dropped;
        // A body goes out only while its queue stands and the account era it
        // was made in lasts.
        auto current = [&] {
            return !*gone && store && !dropped->isCancelled() && saver->alive(chat, generation) &&
                   OpenWrites::instance().current(body.era);
        };
        // The queue ends with this body when nothing newer may follow it.
        auto end = [&] {
            if (!*gone && saver->alive(chat, generation)) saver->close(chat);
        };
        std::exception_ptr failure;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt > 0) {
                co_await backOff(kRetryDelayMs, dropped);
                if (!current()) {
                    end();
                    co_return;
                }
            }
            failure = nullptr;
            if (!current()) {
                end();
                co_return;
            }
            try {
                co_await API::shared().putChat(chat, body.title, body.created, body.updated, body.messages);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!current()) {
                end();
                co_return;
            }
            if (!failure) {
                saver->unsaved_.remove(chat);
                if (saver->stored) saver->stored(chat);
            }
            // A newer version waiting replaces a failed one; no need to retry.
            if (!failure || saver->chats_.value(chat).pending || !worthRetrying(failure)) break;
        }
        if (failure && !saver->chats_.value(chat).pending) {
            store->notify(L("Could not save the chat"), failureText(failure), false);
            // The service keeps an older version: the chat opens from this
            // body until a save of it lands, so the next one carries it.
            saver->unsaved_.insert(chat, body);
        }
        co_await store->refreshBalance();
        if (*gone || !saver->alive(chat, generation)) co_return;
        auto it = saver->chats_.find(chat);
        if (store && it->pending && !it->dropped->isCancelled() && OpenWrites::instance().current(it->pending->era)) {
            Body next = std::move(*it->pending);
            it->pending.reset();
            saver->run(store, chat, generation, std::move(next));
        } else {
            saver->close(chat);
        }
    }(this, gone_, store, chat, generation, std::move(body));
}

}  // namespace tavlen
