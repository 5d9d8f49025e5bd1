#pragma once
// Every notice a Store put up while a test runs, in order, kept after it went.
// A notice stays a few seconds; on a loaded machine one slow turn of the event
// loop can outlast it, so a test checks what was shown here, never what
// still shows.
//
//   ToastsSeen toasts(store);
//   RealInput::click(save);
//   ASSERT_TRUE(toasts.waitFor([](const Toast& t) { return t.text == "Сохранено"; }));
//   EXPECT_EQ(toasts.last()->detail, std::nullopt);
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

#include "model/toast.h"
#include "state/store.h"
#include "support/service_double.h"

class ToastsSeen {
public:
    ToastsSeen() = default;
    explicit ToastsSeen(const tavlen::Store& store) { watch(store); }
    ToastsSeen(const ToastsSeen&) = delete;
    ToastsSeen& operator=(const ToastsSeen&) = delete;

    // Records what `store` shows from now on (a test that makes its Store
    // anew points the recorder at the new one).
    void watch(const tavlen::Store& store) {
        QObject::disconnect(connection_);
        const tavlen::Store* s = &store;
        connection_ = QObject::connect(s, &tavlen::Store::toastChanged, &context_, [this, s] {
            // A notice changed in place (a busy one that ends) is a notice of its own.
            if (s->toast() && (seen_.isEmpty() || seen_.last() != *s->toast())) seen_.append(*s->toast());
        });
    }

    const QList<tavlen::Toast>& all() const { return seen_; }
    // The notice shown last, though it may have gone since.
    std::optional<tavlen::Toast> last() const {
        if (seen_.isEmpty()) return std::nullopt;
        return seen_.last();
    }
    // Waits until a notice that `match` takes was shown after the one the
    // previous wait found (or since the start or the last clear), and returns
    // it; the next wait looks only past it, so one notice never answers two
    // waits.
    std::optional<tavlen::Toast> waitFor(const std::function<bool(const tavlen::Toast&)>& match,
                                         int timeoutMs = 30000) {
        std::optional<tavlen::Toast> found;
        waitUntil(
            [&] {
                for (qsizetype i = from_; i < seen_.size(); ++i)
                    if (match(seen_[i])) {
                        found = seen_[i];
                        from_ = i + 1;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }
    // Any notice shown after the one the previous wait found.
    std::optional<tavlen::Toast> waitForNext(int timeoutMs = 30000) {
        return waitFor([](const tavlen::Toast&) { return true; }, timeoutMs);
    }
    void clear() {
        seen_.clear();
        from_ = 0;
    }

private:
    QObject context_;
    QMetaObject::Connection connection_;
    QList<tavlen::Toast> seen_;
    qsizetype from_ = 0;
};
