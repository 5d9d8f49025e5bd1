// Leaving an account (a sign-out, a change of key) while chats are still
// being saved: the wait is shown, and past its limit the user decides.
#include <QCoroSignal>
#include <QPointer>
#include <QTimer>

#include "engine/chat_document.h"
#include "engine/chat_session.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

struct Store::SaveWait {
    Leaving leaving = Leaving::signOut;
    // Fired when the saves have gone out or the user gave up on them.
    TaskHandle done = std::make_shared<CancelFlag>();
    bool abandoned = false;
    // The limit has passed: showing the wait again asks again.
    bool overdue = false;
    QUuid notice;
    QUuid ask;
};

void Store::setSigningOut(bool v) {
    signingOut_ = v;
    Q_EMIT signingOutChanged();
}

void Store::signOut() {
    if (signingOut_) {
        // The wait under way is the one the user asked for: it is shown
        // again, never doubled.
        if (saveWait_) {
            if (saveWait_->overdue)
                askAboutSaves(saveWait_);
            else
                showSaveWait(*saveWait_);
        }
        return;
    }
    setSigningOut(true);
    runSignOut();
}

QCoro::Task<void> Store::settleSaves(Leaving leaving) {
    if (session_->savingChats().isEmpty()) co_return;
    QPointer<Store> self(this);
    auto wait = std::make_shared<SaveWait>();
    wait->leaving = leaving;
    if (leaving == Leaving::signOut) saveWait_ = wait;
    // The saves' end, a turn that ends meanwhile included, wakes the wait.
    [](QPointer<Store> self, TaskHandle done) -> QCoro::Task<void> {
        if (!self) co_return;
        QCoro::Task<void> saves = self->session_->finishSaves();
        co_await std::move(saves);
        done->cancel();
    }(self, wait->done);
    if (wait->done->isCancelled()) co_return;
    showSaveWait(*wait);
    QTimer::singleShot(saveWaitLimitMs_, this, [this, wait] {
        if (wait->done->isCancelled()) return;
        wait->overdue = true;
        askAboutSaves(wait);
    });
    co_await qCoro(wait->done.get(), &CancelFlag::cancelled);
    if (!self) co_return;
    if (saveWait_ == wait) saveWait_.reset();
    if (toast_ && toast_->id == wait->notice) setToast(std::nullopt);
    if (ask_ && ask_->id == wait->ask) setAsk(std::nullopt);
    if (wait->abandoned) session_->dropSaves();
}

void Store::showSaveWait(SaveWait& wait) {
    // The notice stays while the wait lasts: no timer takes it away.
    if (toastTask) toastTask->cancel();
    Toast t;
    t.id = QUuid::createUuid();
    t.text = L("Saving the chat…");
    t.detail = wait.leaving == Leaving::signOut ? L("You will be signed out once the chat reaches the service.")
                                                : L("The key switches once the chat reaches the service.");
    t.busy = true;
    wait.notice = t.id;
    setToast(std::move(t));
}

void Store::askAboutSaves(const std::shared_ptr<SaveWait>& wait) {
    QStringList names;
    for (const QString& chat : session_->savingChats()) {
        QString title;
        for (const ChatMeta& c : chats_)
            if (c.id == chat) title = c.title.simplified();
        if (chat == session_->currentId() && title.isEmpty()) title = session_->title().simplified();
        names << QStringLiteral("«") + (title.isEmpty() ? ChatDocument::defaultTitle() : title) + QStringLiteral("»");
    }
    if (names.isEmpty()) return;
    const bool out = wait->leaving == Leaving::signOut;
    Ask a;
    a.id = QUuid::createUuid();
    a.title = LN("The last turn of the chat {chats} has not reached the service yet|The last turns of the chats "
                 "{chats} have not reached the service yet",
                 names.size(), {{"chats", names.join(QStringLiteral(", "))}});
    a.message = out ? L("Wait for it, or sign out now without saving.")
                    : L("Wait for it, or switch the key now without saving.");
    a.button = out ? L("Sign out now") : L("Switch now");
    a.cancel = L("Wait");
    a.destructive = true;
    std::weak_ptr<SaveWait> weak = wait;
    a.action = [weak] {
        if (const auto w = weak.lock()) {
            w->abandoned = true;
            w->done->cancel();
        }
    };
    wait->ask = a.id;
    setAsk(std::move(a));
}

}  // namespace tavlen
