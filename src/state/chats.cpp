#include <QPointer>
#include <algorithm>

#include "engine/chat_session.h"
#include "engine/failure_reason.h"
#include "service/api.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

QCoro::Task<void> Store::loadChats() {
    // The demonstration set lives only in memory; nothing is fetched for it.
    if (demoMode()) co_return;
    QPointer<Store> self(this);
    // A chat whose rename is on its way, or renamed after the list was asked
    // for, keeps the title the user gave it: the list may hold the old one.
    const Renames::Asked asked = renames_.ask();
    // A list of an account left is never shown to the next one.
    const quint64 era = OpenWrites::instance().era();
    const ChatSession::Asked written = session_->ask();
    QList<ChatMeta> list;
    try {
        list = co_await API::shared().chats();
    } catch (...) {
        co_return;  // the list keeps what it had
    }
    if (!self || !OpenWrites::instance().current(era)) co_return;
    list.removeIf([&](const ChatMeta& c) { return deletedChats_.contains(c.id); });
    // A chat created or written to since the list was asked for, or whose
    // save was still out then, may be missing from it or listed as it was
    // before: it stays as the window shows it, and the sort below puts it
    // back in its place.
    for (const ChatMeta& shown : std::as_const(chats_)) {
        if (!session_->decided(written, shown.id) || deletedChats_.contains(shown.id)) continue;
        const auto at = std::find_if(list.begin(), list.end(), [&](const ChatMeta& c) { return c.id == shown.id; });
        if (at != list.end())
            *at = shown;
        else
            list.append(shown);
    }
    for (ChatMeta& c : list) {
        if (!renames_.decided(asked, c.id)) continue;
        for (const ChatMeta& shown : std::as_const(chats_))
            if (shown.id == c.id) {
                c.title = shown.title;
                break;
            }
    }
    std::stable_sort(list.begin(), list.end(), [](const ChatMeta& a, const ChatMeta& b) {
        return a.updatedAt.value_or(0) > b.updatedAt.value_or(0);
    });
    setChats(list);
}

void Store::newChat() {
    session_->leave();
    setSelection(std::nullopt);
    setMessages({});
    setError(std::nullopt);
    setPage(Page::code);
    setShowMenu(false);
    // Last: the new chat's field takes the focus, never the one of the chat
    // left, which goes with it.
    setFocusComposer(focusComposer_ + 1);
}

void Store::openChat(const QString& id) {
    setPage(Page::code);
    setShowMenu(false);
    setSelection(id);
}

void Store::rename(const QString& id, const QString& to) {
    const QString t = to.trimmed();
    if (t.isEmpty()) return;
    QString previous;
    QList<ChatMeta> list = chats_;
    for (ChatMeta& c : list)
        if (c.id == id) {
            previous = c.title;
            c.title = t;
            setChats(list);
            break;
        }
    session_->retitle(id, t);
    renameOnService(id, t,
                    renames_.take(id, previous,
                                  L("the chat title {title}",
                                    {{"title", QStringLiteral("«") + ChatMeta::shownTitle(t).simplified() + QStringLiteral("»")}})));
}

QCoro::Task<void> Store::renameOnService(QString id, QString t, Renames::Turn turn) {
    QPointer<Store> self(this);
    if (!co_await turn.ready()) co_return;
    std::exception_ptr failure;
    try {
        QCoro::Task<void> call = API::shared().renameChat(id, t);
        co_await std::move(call);
        turn.setHeld(t);
    } catch (...) {
        failure = std::current_exception();
    }
    // A rename made since decides the title, and its own reply tells.
    if (!self || !failure || !turn.newest()) co_return;
    // The service kept the title it held: show it again, unless the title
    // has changed since by other means.
    const QString held = turn.held().value_or(t);
    QList<ChatMeta> list = chats_;
    for (ChatMeta& c : list)
        if (c.id == id) {
            if (c.title == t) {
                c.title = held;
                setChats(list);
                session_->retitle(id, held, t);
            }
            break;
        }
    notify(L("Could not rename the chat"), failureReason(failure), false);
}

void Store::deleteChat(const QString& id) {
    deleteOnService(id);
}

QCoro::Task<void> Store::deleteOnService(QString id) {
    QPointer<Store> self(this);
    QCoro::Task<ChatDeletion> one = deleteOne(id, false);
    const ChatDeletion done = co_await std::move(one);
    if (!self || done.left) co_return;
    if (done.failure) {
        // The chat still exists on the service, so it stays listed.
        notify(L("Could not delete the chat"), failureReason(done.failure), false);
        co_return;
    }
    if (session_->currentId() == id) newChat();
}

QCoro::Task<Store::ChatDeletion> Store::deleteOne(QString id, bool general) {
    QPointer<Store> self(this);
    const std::optional<QString> account = scope();
    // A save of the chat still under way would store it again after the
    // deletion: the one waiting is dropped and the one out is let end first.
    QCoro::Task<void> settled = session_->deleting(id);
    co_await std::move(settled);
    if (!self || self->scope() != account) co_return ChatDeletion{true, nullptr};
    std::exception_ptr failure;
    try {
        if (general) {
            // The general call answers in demo mode too. A missing or
            // unusable id is refused before any request.
            QCoro::Task<void> call = API::shared().write(QStringLiteral("/api/chats/") + API::segment(id), "DELETE",
                                                         std::nullopt);
            co_await std::move(call);
        } else {
            co_await API::shared().deleteChat(id);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return ChatDeletion{true, nullptr};
    if (failure) co_return ChatDeletion{false, failure};
    // A list read before the deletion ended may still hold the chat.
    deletedChats_.insert(id);
    QList<ChatMeta> list = chats_;
    list.removeIf([&](const ChatMeta& c) { return c.id == id; });
    setChats(list);
    co_return ChatDeletion{};
}

void Store::deleteAllChats() {
    if (deletingAll_ || chats_.isEmpty()) return;
    deletingAll_ = true;
    Q_EMIT deletingAllChatsChanged();
    deleteAllOnService(chats_);
}

QCoro::Task<void> Store::deleteAllOnService(QList<ChatMeta> chats) {
    QPointer<Store> self(this);
    auto end = [&] {
        deletingAll_ = false;
        Q_EMIT deletingAllChatsChanged();
    };
    qsizetype deleted = 0;
    for (const ChatMeta& c : std::as_const(chats)) {
        QCoro::Task<ChatDeletion> one = deleteOne(c.id, true);
        const ChatDeletion done = co_await std::move(one);
        if (!self) co_return;
        if (done.left) {
            end();
            co_return;
        }
        if (!done.failure) ++deleted;
    }
    co_await loadChats();
    if (!self) co_return;
    const QString tab = subPage();
    newChat();
    go(Page::settings, tab);
    if (deleted == chats.size())
        notify(L("Chats deleted"));
    else
        notify(L("Not every chat was deleted"),
               L("Deleted {n} of {total}.", {{"n", deleted}, {"total", chats.size()}}), false);
    end();
}

}  // namespace tavlen
