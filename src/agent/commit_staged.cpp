/*
 * Runs one commit of the staged work as a coroutine and reports the outcome through the store,
 * whose life is checked again after the wait.
 */
#include "agent/commit_staged.h"

#include <optional>

#include "agent/agent_failure.h"
#include "engine/workspace.h"
#include "state/store.h"

namespace tavlen {

QCoro::Task<bool> commitStaged(QPointer<Store> store, QString message) {
    if (!store) co_return false;
    // Carries the error text out of the handler, so the notice goes out after the second store
    // check.
    std::optional<QString> failure;
    try {
        co_await store->workspace().commit(message);
    } catch (...) {
        failure = agentFailureText(std::current_exception());
    }
    if (!store) co_return false;
    if (failure) {
        store->notify(QStringLiteral("Не получилось"), failure, false);
        co_return false;
    }
    const auto repo = store->workspace().repo();
    store->notify(QStringLiteral("Коммит отправлен в ") + (repo ? repo->branch : QStringLiteral("ветку")), std::nullopt,
                  true);
    co_return true;
}

}  // namespace tavlen
