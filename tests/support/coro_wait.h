#pragma once
// Runs a coroutine to its end in a test and hands back what it threw.
//
//   const auto e = thrown<APIError>(api.account());
//   ASSERT_TRUE(e);  EXPECT_EQ(e->status(), 503);
//
// QCoro::waitFor must not be given a task that may throw: in QCoro 0.8 the
// exception escapes its helper coroutine and the wait never ends. `thrown`
// catches inside a coroutine of its own, and rethrows any other error after
// the wait.
#include <QCoroTask>
#include <exception>
#include <optional>


template <class E, class T>
std::optional<E> thrown(QCoro::Task<T>&& task) {
    std::optional<E> caught;
    std::exception_ptr other;
    auto run = [](QCoro::Task<T> t, std::optional<E>& out, std::exception_ptr& rest) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const E& e) {
            out = e;
        } catch (...) {
            rest = std::current_exception();
        }
    };
    QCoro::waitFor(run(std::move(task), caught, other));
    if (other) std::rethrow_exception(other);
    return caught;
}
