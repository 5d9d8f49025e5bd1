#include "engine/choice_queue.h"

#include <QPointer>

#include "engine/open_writes.h"

namespace tavlen {

ChoiceQueue::ChoiceQueue(std::function<QString()> what, Send send, QObject* parent)
    : QObject(parent), what_(std::move(what)), send_(std::move(send)) {}

bool ChoiceQueue::sending() const {
    return sending_ && OpenWrites::instance().current(runEra_);
}

void ChoiceQueue::choose(const QString& value, const std::optional<QString>& shown) {
    if (!OpenWrites::instance().current(runEra_)) {
        // Nothing of the account left is held over to the next one.
        runEra_ = OpenWrites::instance().era();
        sending_ = false;
        pending_.reset();
        held_.reset();
    }
    if (!sending_) held_ = shown;
    ++chosen_;
    pending_ = value;
    if (!sending_) drain();
}

QCoro::Task<void> ChoiceQueue::drain() {
    QPointer<ChoiceQueue> self(this);
    const quint64 era = runEra_;
    sending_ = true;
    // Counted from the first choice of the run to the last reply.
    OpenWrites::Hold open(this, what_ ? what_() : QString());
    // The account was left meanwhile: the queue is the next account's now.
    const auto left = [&] { return !self || !OpenWrites::instance().current(era); };
    while (!left() && self->pending_) {
        const QString value = *std::exchange(self->pending_, std::nullopt);
        bool ok = true;
        try {
            QCoro::Task<void> sent = self->send_(value);
            co_await std::move(sent);
        } catch (...) {
            ok = false;
        }
        // Its reply is taken by no one: no «saved», no mode shown.
        if (left()) co_return;
        if (ok) self->held_ = value;
        // A newer choice waits: it decides, so this reply is not told.
        if (self->pending_) continue;
        self->sending_ = false;
        Q_EMIT self->settled(ok, self->held_);
    }
}

}  // namespace tavlen
