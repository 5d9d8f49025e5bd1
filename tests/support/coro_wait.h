#pragma once
// Runs a coroutine to its end in a test and hands back what it threw.
//
//   const auto e = thrown<APIError>(api.account());
//   ASSERT_TRUE(e);  EXPECT_EQ(e->status(), 503);
#include <QCoroTask>
#include <optional>

template <class E, class T>
std::optional<E> thrown(QCoro::Task<T>&& task) {
    try {
        QCoro::waitFor(std::move(task));
    } catch (const E& e) {
        return e;
    }
    return std::nullopt;
}
