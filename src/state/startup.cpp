#include <QCoreApplication>
#include <QPointer>

#include "engine/chat_session.h"
#include "engine/failure_text.h"
#include "service/paths.h"
#include "service/api.h"
#include "service/auth_flow.h"
#include "state/store.h"

namespace tavlen {

QCoro::Task<void> Store::start() {
    co_await startUp();
}

QCoro::Task<Store::StartOutcome> Store::startUp() {
    QPointer<Store> self(this);
    const QString demoVar = qEnvironmentVariable("TAVLEN_DEMO");
    if (qEnvironmentVariableIsSet("TAVLEN_DEMO") && demoVar == "login") {
        setPhase(Phase::signedOut);
        co_return StartOutcome::other;
    }
    if (demoVar == "1") {
        demo();
        co_return StartOutcome::other;
    }
    const bool probing = qEnvironmentVariable("TAVLEN_PROBE") == "1";

    Account fetched;
    std::exception_ptr failure;
    try {
        fetched = co_await API::shared().account();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return StartOutcome::other;
    if (failure) {
        bool unauthorized = false;
        try {
            std::rethrow_exception(failure);
        } catch (const APIError& e) {
            unauthorized = e.isUnauthorized();
        } catch (...) {
        }
        if (unauthorized) {
            setPhase(Phase::signedOut);
        } else {
            setPhase(account_ ? Phase::signedIn : Phase::signedOut);
            setError(failureText(failure));
        }
        // A probe run must not wait forever on a sign-in screen.
        if (probing) {
            probeFailed(failureDiagnostic(failure), failureText(failure));
            co_return StartOutcome::failed;
        }
        co_return unauthorized ? StartOutcome::unauthorized : StartOutcome::failed;
    }

    if (fetched.scope != scope()) forget();
    setAccount(fetched);
    const std::optional<QString> s = fetched.scope;
    library_->use(s);
    workspace_->use(s);
    if (s) {
        const QVariant storedModel = Paths::prefs().value("model." + *s);
        if (storedModel.typeId() == QMetaType::QString) setModel(storedModel.toString());
        const QVariant storedMode = Paths::prefs().value("mode." + *s);
        const QString modeText = storedMode.typeId() == QMetaType::QString ? storedMode.toString() : QString();
        setMode(ChatModes::fromRaw(modeText).value_or(ChatMode::balanced));
        const QVariant storedOpen = Paths::prefs().value("chatsOpen." + *s);
        setChatsOpen(storedOpen.typeId() == QMetaType::Bool ? storedOpen.toBool() : true);
    }
    setPhase(Phase::signedIn);
    co_await loadModels();
    if (!self) co_return StartOutcome::other;
    co_await loadChats();
    if (!self) co_return StartOutcome::other;
    if (probing) {
        const int status = co_await probe();
        if (self) endProbe(status);
    }
    co_return StartOutcome::signedIn;
}

QCoro::Task<void> Store::refreshBalance() {
    // The demonstration account is not on the service.
    if (demoMode()) co_return;
    QPointer<Store> self(this);
    // The account left meanwhile is not the one held now.
    const quint64 era = OpenWrites::instance().era();
    const BalanceWrites::Asked asked = balanceWrites_.ask();
    Account fetched;
    try {
        fetched = co_await API::shared().account();
    } catch (...) {
        co_return;
    }
    if (!self || !OpenWrites::instance().current(era)) co_return;
    // A read of the balance that brings none failed as one that did not
    // come: the balance shown stays, never blanked by it.
    if (!fetched.balance) co_return;
    // A redeem out, or sent since, may have changed the balance after this
    // read was answered: its own read, asked once it ended, shows it.
    // A read asked later and filed first holds a newer balance.
    if ((balanceWrites_.decided(asked) || balanceWrites_.overtaken(asked)) && account_)
        fetched.balance = account_->balance;
    else
        balanceWrites_.filed(asked);
    setAccount(fetched);
}

QCoro::Task<void> Store::refreshOnActivation() {
    if (demoMode() || phase_ != Phase::signedIn) co_return;
    QPointer<Store> self(this);
    co_await refreshBalance();
    if (!self) co_return;
    co_await loadChats();
}

void Store::signIn(const QString& provider) {
    if (signingIn_) return;
    setSigningIn(true);
    setError(std::nullopt);
    runWebSignIn(provider);
}

void Store::signInKey(const QString& key) {
    if (signingIn_) return;
    setSigningIn(true);
    setError(std::nullopt);
    runKeySignIn(key);
}

QCoro::Task<void> Store::runWebSignIn(QString provider) {
    QPointer<Store> self(this);
    std::exception_ptr failure;
    try {
        co_await auth_->signIn(provider);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        // Closing the sign-in window is not an error worth a line; a refusal
        // of the service is.
        try {
            std::rethrow_exception(failure);
        } catch (const APIError& e) {
            setError(e.errorDescription());
        } catch (...) {
        }
        setSigningIn(false);
        co_return;
    }
    const StartOutcome outcome = co_await startUp();
    if (!self) co_return;
    // The grant was redeemed but the service still does not know the session.
    if (outcome == StartOutcome::unauthorized) setError(APIError::unauthorized().errorDescription());
    setSigningIn(false);
}

QCoro::Task<void> Store::runKeySignIn(QString key) {
    QPointer<Store> self(this);
    std::exception_ptr failure;
    try {
        co_await API::shared().signIn(key);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        setError(failureText(failure));
        setSigningIn(false);
        co_return;
    }
    const StartOutcome outcome = co_await startUp();
    if (!self) co_return;
    if (outcome == StartOutcome::unauthorized) setError(APIError::unauthorized().errorDescription());
    setSigningIn(false);
}

QCoro::Task<void> Store::runSignOut() {
    QPointer<Store> self(this);
    // Every finished turn reaches the service under the account it was made
    // under before that account's credentials go, unless the user chose to
    // leave without it.
    QCoro::Task<void> saves = settleSaves(Leaving::signOut);
    co_await std::move(saves);
    if (!self) co_return;
    co_await API::shared().signOut();
    if (!self) co_return;
    forget();
    setAccount(std::nullopt);
    setPhase(Phase::signedOut);
    setSigningOut(false);
}

}  // namespace tavlen
