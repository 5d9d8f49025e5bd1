// Leaving an account (a sign-out, a change of key) while chats are still
// being saved, or quitting while they are or while the user's choices are
// still on their way: the wait is shown, and past its limit the user decides.
#include <QCoroSignal>
#include <QPointer>
#include <QTimer>

#include "engine/chat_document.h"
#include "engine/chat_session.h"
#include "engine/next_signal.h"
#include "engine/open_writes.h"
#include "service/translation.h"
#include "state/store.h"
#include "state/ext_record.h"
#include "state/key_settings_record.h"
#include "state/keys_record.h"
#include "state/memory_record.h"
#include "state/providers_record.h"
#include "state/security_record.h"
#include "state/payments_record.h"
#include "state/deletion_record.h"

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
        if (saveWait_) remind(saveWait_);
        return;
    }
    setSigningOut(true);
    runSignOut();
}

void Store::remind(const std::shared_ptr<SaveWait>& wait) {
    if (wait->overdue)
        askAboutSaves(wait);
    else
        showSaveWait(*wait);
}

bool Store::unsent() const {
    // An answer still coming is a write too: a leave stops it and saves it.
    return session_->turnRunning() || !session_->savingChats().isEmpty() || OpenWrites::instance().count() > 0;
}

void Store::showWaitAgain() {
    const std::shared_ptr<SaveWait> wait = quitWait_ ? quitWait_ : lastWait_;
    if (wait && !wait->done->isCancelled()) showSaveWait(*wait);
}

bool Store::remindQuitWait() {
    if (!quitWait_) return false;
    remind(quitWait_);
    return true;
}

void Store::leaveAccountWrites(bool keyOnly) {
    OpenWrites::instance().drop();
    // The next account's cards read their own records.
    memory_->forget();
    extensions_->forget();
    keySettings_->forget();
    providers_->forget();
    keys_->forget(keyOnly);
    security_->forget(keyOnly);
    payments_->forget();
    deletion_->forget();
}

QCoro::Task<void> Store::settleSaves(Leaving leaving) {
    const bool quitting = leaving == Leaving::quit;
    if (!unsent()) {
        if (!quitting) leaveAccountWrites(leaving == Leaving::switchKey);
        co_return;
    }
    QPointer<Store> self(this);
    auto wait = std::make_shared<SaveWait>();
    wait->leaving = leaving;
    if (leaving == Leaving::signOut) saveWait_ = wait;
    if (quitting) quitWait_ = wait;
    lastWait_ = wait;
    // The saves' end, a turn that ends meanwhile included, wakes the wait,
    // once the choices' writes have ended too: they go out under the
    // account they were made under.
    [](QPointer<Store> self, TaskHandle done) -> QCoro::Task<void> {
        if (!self) co_return;
        // An answer still coming stops as «Стоп» stops it, and its save
        // joins the wait, under the account it was made under.
        QCoro::Task<void> stopped = self->session_->stopTurn();
        co_await std::move(stopped);
        if (!self) co_return;
        QCoro::Task<void> saves = self->session_->finishSaves();
        co_await std::move(saves);
        while (OpenWrites::instance().count() > 0) {
            // `drained` can come twice in a turn of the loop (a leave and a hold
            // ending together): it is waited for as a one-shot.
            QCoro::Task<void> drained = nextSignal(&OpenWrites::instance(), &OpenWrites::drained);
            co_await std::move(drained);
            // A chat saved meanwhile is waited for as well.
            if (!self) co_return;
            if (!self->session_->savingChats().isEmpty()) {
                QCoro::Task<void> more = self->session_->finishSaves();
                co_await std::move(more);
            }
        }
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
    if (quitWait_ == wait) quitWait_.reset();
    if (lastWait_ == wait) lastWait_.reset();
    if (toast_ && toast_->id == wait->notice) setToast(std::nullopt);
    if (ask_ && ask_->id == wait->ask) setAsk(std::nullopt);
    if (quitting) quitAbandoned_ = wait->abandoned;
    if (wait->abandoned) session_->dropSaves();
    // Quitting that waited for everything stays with the account when the
    // service refused a choice meanwhile (the window stays).
    if (wait->abandoned || !quitting) leaveAccountWrites(leaving == Leaving::switchKey);
}

QCoro::Task<bool> Store::settleBeforeQuit() {
    QPointer<Store> self(this);
    const int failures = failuresTold_;
    quitAbandoned_ = false;
    QCoro::Task<void> settled = settleSaves(Leaving::quit);
    co_await std::move(settled);
    if (!self) co_return true;
    co_return quitAbandoned_ || failuresTold_ == failures;
}

void Store::showSaveWait(SaveWait& wait) {
    // The notice stays while the wait lasts: no timer takes it away.
    if (toastTask) toastTask->cancel();
    Toast t;
    t.id = QUuid::createUuid();
    t.text = L("Saving the chat…");
    const bool choices = OpenWrites::instance().count() > 0;
    if (session_->savingChats().isEmpty() && !session_->turnRunning()) t.text = L("Saving your changes…");
    switch (wait.leaving) {
        case Leaving::signOut:
            t.detail = choices ? L("You will be signed out once everything reaches the service.")
                               : L("You will be signed out once the chat reaches the service.");
            break;
        case Leaving::switchKey:
            t.detail = choices ? L("The key switches once everything reaches the service.")
                               : L("The key switches once the chat reaches the service.");
            break;
        case Leaving::quit:
            t.detail = L("Tavlen closes once everything reaches the service.");
            break;
    }
    t.busy = true;
    wait.notice = t.id;
    setToast(std::move(t));
}

void Store::askAboutSaves(const std::shared_ptr<SaveWait>& wait) {
    QStringList names;
    QStringList chats = session_->savingChats();
    // The chat whose answer is being stopped has its save still to come.
    if (session_->turnRunning() && !chats.contains(session_->turnChat())) chats << session_->turnChat();
    for (const QString& chat : chats) {
        QString title;
        for (const ChatMeta& c : chats_)
            if (c.id == chat) title = ChatMeta::shownTitle(c.title).simplified();
        if (chat == session_->currentId() && title.isEmpty())
            title = ChatMeta::shownTitle(session_->title()).simplified();
        names << QStringLiteral("«") + (title.isEmpty() ? ChatDocument::defaultTitle() : title) + QStringLiteral("»");
    }
    const QStringList writes = OpenWrites::instance().what();
    if (names.isEmpty() && writes.isEmpty()) return;
    Ask a;
    a.id = QUuid::createUuid();
    a.title = names.isEmpty() ? L("Your changes have not reached the service yet")
                              : LN("The last turn of the chat {chats} has not reached the service yet|The last "
                                   "turns of the chats {chats} have not reached the service yet",
                                   names.size(), {{"chats", names.join(QStringLiteral(", "))}});
    // The choices still out, by name, before the way on.
    const QString out = writes.isEmpty()
                            ? QString()
                            : L("Still on the way: {what}.", {{"what", writes.join(QStringLiteral(", "))}}) +
                                  QLatin1Char(' ');
    switch (wait->leaving) {
        case Leaving::signOut:
            a.message = out + L("Wait for it, or sign out now without saving.");
            a.button = L("Sign out now");
            break;
        case Leaving::switchKey:
            a.message = out + L("Wait for it, or switch the key now without saving.");
            a.button = L("Switch now");
            break;
        case Leaving::quit:
            a.message = out + L("Wait for it, or quit now without saving.");
            a.button = L("Quit now");
            break;
    }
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
