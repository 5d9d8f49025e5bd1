#include "engine/choice_queue.h"

#include <QPointer>

#include "engine/open_writes.h"

namespace tavlen {

ChoiceQueue::ChoiceQueue(std::function<QString()> what, Send send, QObject* parent)
    : QObject(parent), what_(std::move(what)), send_(std::move(send)) {}

void ChoiceQueue::choose(const QString& value, const std::optional<QString>& shown) {
    if (!sending_) held_ = shown;
    ++chosen_;
    pending_ = value;
    pendingEra_ = OpenWrites::instance().era();
    if (!sending_) drain();
}

QCoro::Task<void> ChoiceQueue::drain() {
    QPointer<ChoiceQueue> self(this);
    sending_ = true;
    // Counted from the first choice of the run to the last reply.
    OpenWrites::Hold open(this, what_ ? what_() : QString());
    while (self && self->pending_) {
        const QString value = *std::exchange(self->pending_, std::nullopt);
        // Left behind with the account it was made under: never sent, and
        // nothing is told of it.
        if (self->pendingEra_ != OpenWrites::instance().era()) {
            if (!self->pending_) self->sending_ = false;
            continue;
        }
        bool ok = true;
        try {
            QCoro::Task<void> sent = self->send_(value);
            co_await std::move(sent);
        } catch (...) {
            ok = false;
        }
        if (!self) co_return;
        if (ok) self->held_ = value;
        // A newer choice waits: it decides, so this reply is not told.
        if (self->pending_) continue;
        self->sending_ = false;
        Q_EMIT self->settled(ok, self->held_);
    }
}

}  // namespace tavlen
