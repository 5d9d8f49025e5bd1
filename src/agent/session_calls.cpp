/*
 * Carries the views' calls to the session through templates that choose their path at compile
 * time. Each template asks with a requires test whether the session type has the operation; if it
 * does, that is called, and if not, the template falls back to plain setters, an empty value, a
 * GitHubError or nothing. A dynamic property on the session marks a commit in flight, shared by
 * all views of that session. Its changes are announced through AgentSheets, which watch() also
 * listens to.
 */
#include "agent/session_calls.h"

#include <QPointer>
#include <concepts>

#include "agent/agent_sheets.h"
#include "engine/workspace.h"
#include "service/github_error.h"

namespace tavlen {

namespace SessionCalls {

namespace {

constexpr const char* kInFlight = "tavlenCommitInFlight";

// The session grows its GitHub operations beside these views; each call
// reaches the session's own operation where it has one.
template <class W>
QCoro::Task<void> refreshOf(W& ws) {
    // The test depends on W on purpose: outside a template, naming a missing member in a requires
    // expression is a compile error instead of false.
    if constexpr (requires { ws.refreshStatus(); }) co_await ws.refreshStatus();
    // Keeps the function a coroutine when the branch above is discarded and no co_await is left in
    // it.
    co_return;
}

template <class W>
QCoro::Task<void> disconnectOf(W& ws) {
    // The return type has to be checked, because QObject has a disconnect() of its own that can be
    // called without arguments. A bare call test would accept it, and the call would drop the
    // session's signal connections.
    if constexpr (requires {
                      { ws.disconnect() } -> std::same_as<QCoro::Task<void>>;
                  }) {
        co_await ws.disconnect();
    } else {
        ws.setConnected(false);
        ws.setLogin(std::nullopt);
        ws.open(std::nullopt);
    }
    co_return;
}

template <class W>
QCoro::Task<void> openOf(W& ws, std::optional<RepoSel> sel) {
    // An open() that returns something other than a task is called without waiting, so the
    // coroutine then ends as soon as that call returns.
    if constexpr (requires {
                      { ws.open(sel) } -> std::same_as<QCoro::Task<void>>;
                  })
        co_await ws.open(sel);
    else
        ws.open(sel);
    co_return;
}

template <class W>
QCoro::Task<QList<Repo>> reposOf(W& ws) {
    QList<Repo> out;
    if constexpr (requires { ws.repositories(); }) {
        const auto items = co_await ws.repositories();
        for (const auto& r : items)
            out.append(Repo{QString::number(r.id), r.owner, r.name, r.isPrivate, r.defaultBranch, r.description});
    } else {
        throw GitHubError(0, QStringLiteral("GitHub недоступен."));
    }
    co_return out;
}

template <class W>
QCoro::Task<QStringList> branchesOf(W& ws, Repo repo) {
    QStringList out;
    if constexpr (requires { ws.branches({}); }) {
        using Item = std::decay_t<decltype(ws.repositories().await_resume().first())>;
        // Item is the element type of the repositories() list, taken from an unevaluated
        // expression, so naming it sends no request. Only the three fields below are filled; the
        // rest stay as construction leaves them.
        Item item;
        item.owner = repo.owner;
        item.name = repo.name;
        item.defaultBranch = repo.defaultBranch;
        const auto list = co_await ws.branches(item);
        for (const auto& b : list) out.append(b.name);
    } else {
        throw GitHubError(0, QStringLiteral("GitHub недоступен."));
    }
    co_return out;
}

template <class W>
QCoro::Task<void> commitOf(W& ws, QString message) {
    if constexpr (requires { ws.commit(message); }) {
        co_await ws.commit(message);
    } else {
        throw GitHubError(0, QStringLiteral("GitHub недоступен."));
    }
    co_return;
}

template <class W>
void discardOf(W& ws, const QString& path) {
    if constexpr (requires { ws.discard(path); }) {
        ws.discard(path);
    } else {
        // Works on a copy and sets the whole list back; every entry with this path goes, and an
        // unknown path leaves the list equal.
        QList<Change> list = ws.changes();
        list.removeIf([&](const Change& c) { return c.path == path; });
        ws.setChanges(list);
    }
}

template <class W>
bool committingOf(const W& ws) {
    if constexpr (requires { ws.committing(); })
        return ws.committing();
    else
        return false;
}

template <class W>
std::optional<LastCommit> lastOf(const W& ws) {
    if constexpr (requires { ws.lastCommit(); }) {
        if (const auto c = ws.lastCommit()) return LastCommit{c->sha, c->url};
    }
    return std::nullopt;
}

template <class W>
std::optional<QString> treeErrorOf(const W& ws) {
    if constexpr (requires { ws.treeError(); })
        return ws.treeError();
    else
        return std::nullopt;
}

template <class W>
void watchOf(W& ws, QObject* context, const std::function<void()>& f) {
    // The braced list deduces one element type, so the signals in it must share one signature.
    for (auto signal :
         {&W::connectedChanged, &W::loginChanged, &W::repoChanged, &W::changesChanged, &W::proposalChanged})
        QObject::connect(&ws, signal, context, f);
    // Setting a dynamic property emits no signal of the session, so the in-flight mark needs this
    // connection to reach the watchers.
    QObject::connect(&AgentSheets::of(ws), &AgentSheets::inFlightChanged, context, f);
    if constexpr (requires { &W::committingChanged; }) QObject::connect(&ws, &W::committingChanged, context, f);
    if constexpr (requires { &W::lastCommitChanged; }) QObject::connect(&ws, &W::lastCommitChanged, context, f);
    if constexpr (requires { &W::treeErrorChanged; }) QObject::connect(&ws, &W::treeErrorChanged, context, f);
}

}  // namespace

void watch(Workspace& ws, QObject* context, std::function<void()> f) {
    watchOf(ws, context, f);
}

QCoro::Task<void> refreshStatus(Workspace& ws) {
    return refreshOf(ws);
}
QCoro::Task<void> disconnect(Workspace& ws) {
    return disconnectOf(ws);
}
QCoro::Task<void> open(Workspace& ws, std::optional<RepoSel> sel) {
    return openOf(ws, std::move(sel));
}
QCoro::Task<QList<Repo>> repositories(Workspace& ws) {
    return reposOf(ws);
}
QCoro::Task<QStringList> branches(Workspace& ws, Repo repo) {
    return branchesOf(ws, std::move(repo));
}
QCoro::Task<void> commit(Workspace& ws, QString message) {
    // Two commits of one staged list never run at once, whichever view
    // asked: the second call finds the first in flight and does nothing.
    if (committing(ws)) co_return;
    // There is no co_await between the check above and setting the mark, so a second call on the
    // same thread cannot slip in between. The session may go away during the commit, hence the
    // QPointer.
    QPointer<Workspace> session(&ws);
    ws.setProperty(kInFlight, true);
    // The destructor runs on a normal end and when the commit throws, so the mark is cleared
    // either way. It clears before it signals, so a listener that asks committing() reads the new
    // value.
    struct Clear {
        QPointer<Workspace> s;
        ~Clear() {
            if (s) {
                s->setProperty(kInFlight, false);
                Q_EMIT AgentSheets::of(*s).inFlightChanged();
            }
        }
    } clear{session};
    Q_EMIT AgentSheets::of(ws).inFlightChanged();
    co_await commitOf(ws, std::move(message));
}
void discard(Workspace& ws, const QString& path) {
    discardOf(ws, path);
}
bool committing(const Workspace& ws) {
    // The property covers commits started through commit() above; the session's own flag, where it
    // has one, also covers those started elsewhere.
    return committingOf(ws) || ws.property(kInFlight).toBool();
}
std::optional<LastCommit> lastCommit(const Workspace& ws) {
    return lastOf(ws);
}
std::optional<QString> treeError(const Workspace& ws) {
    return treeErrorOf(ws);
}

}  // namespace SessionCalls

}  // namespace tavlen
