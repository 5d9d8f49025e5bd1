#pragma once
#include <QCoroSignal>
#include <QCoroTask>
#include <QHash>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "engine/cancel_flag.h"
#include "engine/open_writes.h"

namespace tavlen {

// The writes of one item to the service, one after another, the newest
// deciding what is shown. A control that shows the user's choice before the
// service answers takes a turn for each write when the choice is made. The
// turn waits until the item's earlier writes have ended, so the service
// takes them in the order they were made and keeps the last; a reply to a
// turn that is no longer the newest is not shown, and its failure undoes
// nothing: the newer choice stands, and its own reply decides.
//
// `Held` is what the service holds of the item as far as the client knows:
// what was shown before the first of the item's open writes, then what each
// reply said, newest or not. A newest write that fails shows it again.
//
// A list of items read from the service while writes go on can bring an
// item as it was before a write: `ask()`, noted as the list is asked for,
// and `decided` tell the items whose shown state is the user's choice
// rather than what the list says.
//
// The line is the account's (`OpenWrites::era`): once the account is left,
// it holds nothing of it (no item is open, written or held for the next
// account's reads and writes), and a turn taken before is no longer anyone's
// newest, so its reply files nothing.
template <class Held>
class WriteLine {
    struct Item {
        // The number of the item's latest write, counted across the line.
        quint64 newest = 0;
        int open = 0;
        // Ends with the latest write begun: the next one waits for it.
        std::shared_ptr<CancelFlag> last;
        std::optional<Held> held;
    };

public:
    class Turn {
    public:
        Turn(Turn&& other) noexcept
            : item_(std::move(other.item_)),
              number_(other.number_),
              before_(std::move(other.before_)),
              done_(std::move(other.done_)),
              open_(std::move(other.open_)),
              era_(other.era_) {}
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn() {
            if (!item_) return;
            if (--item_->open == 0) item_->held.reset();
            // The next write goes on from the event loop, not from inside
            // the frame of the one ending.
            QMetaObject::invokeMethod(
                done_.get(), [done = done_] { done->cancel(); }, Qt::QueuedConnection);
        }

        // Waits until the item's earlier writes have ended; false when the
        // write must not go out any more (`OpenWrites::drop`): the caller
        // then sends nothing and tells nothing.
        QCoro::Task<bool> ready() {
            const std::shared_ptr<CancelFlag> before = std::exchange(before_, nullptr);
            if (before && !before->isCancelled()) co_await qCoro(before.get(), &CancelFlag::cancelled);
            co_return OpenWrites::instance().current(era_);
        }
        // No write of the item was begun after this one, and the account it
        // was taken under is still the one signed in.
        bool newest() const { return current() && item_->newest == number_; }
        // The account the turn was taken under has not been left: what its
        // reply says may be filed, shown and told.
        bool current() const { return OpenWrites::instance().current(era_); }
        const std::optional<Held>& held() const { return item_->held; }
        void setHeld(std::optional<Held> h) { item_->held = std::move(h); }

    private:
        friend class WriteLine;
        Turn(std::shared_ptr<Item> item, quint64 number, std::shared_ptr<CancelFlag> before,
             std::shared_ptr<CancelFlag> done, OpenWrites::Hold open)
            : item_(std::move(item)),
              number_(number),
              before_(std::move(before)),
              done_(std::move(done)),
              open_(std::move(open)) {}

        std::shared_ptr<Item> item_;
        quint64 number_ = 0;
        std::shared_ptr<CancelFlag> before_;
        std::shared_ptr<CancelFlag> done_;
        // Counted among the program's open writes while the turn lasts.
        OpenWrites::Hold open_;
        quint64 era_ = OpenWrites::instance().era();
    };

    // A turn for a write of `key`, taken as the choice is made; `shown` is
    // what the item showed before it, held while no write of it is open;
    // `what` names the write for the user while it is out (`OpenWrites`).
    Turn take(const QString& key, std::optional<Held> shown, QString what = {}) {
        fresh();
        std::shared_ptr<Item>& item = items_[key];
        if (!item) item = std::make_shared<Item>();
        if (item->open++ == 0) item->held = std::move(shown);
        auto done = std::make_shared<CancelFlag>();
        std::shared_ptr<CancelFlag> before = std::exchange(item->last, done);
        item->newest = ++taken_;
        OpenWrites::Hold open(item.get(), std::move(what));
        return Turn(item, item->newest, std::move(before), std::move(done), std::move(open));
    }

    // What `writtenSince` compares with: the writes taken so far.
    quint64 mark() const { return taken_; }
    // Whether a write of `key` was taken after `mark` was noted.
    bool writtenSince(const QString& key, quint64 mark) const {
        fresh();
        const auto it = items_.constFind(key);
        return it != items_.constEnd() && (*it)->newest > mark;
    }

    // Whether a write of `key` has not ended yet.
    bool open(const QString& key) const {
        fresh();
        const auto it = items_.constFind(key);
        return it != items_.constEnd() && (*it)->open > 0;
    }

    // Noted as a read of the items is asked for.
    struct Asked {
        quint64 mark = 0;
        QSet<QString> open;  // the items with a write under way then
    };
    Asked ask() const {
        fresh();
        Asked asked{taken_, {}};
        for (auto it = items_.cbegin(); it != items_.cend(); ++it)
            if ((*it)->open > 0) asked.open.insert(it.key());
        return asked;
    }
    // Whether the read asked at `asked` may bring `key` as it was before a
    // write (one was under way then, or was taken since): the item shows
    // what its writes decided instead.
    bool decided(const Asked& asked, const QString& key) const {
        return asked.open.contains(key) || writtenSince(key, asked.mark);
    }

private:
    // Forgets the items of an account left. Its turns still out keep their
    // own items; a later write of the same key waits for none of them.
    void fresh() const {
        const quint64 now = OpenWrites::instance().era();
        if (era_ == now) return;
        era_ = now;
        items_.clear();
    }

    mutable QHash<QString, std::shared_ptr<Item>> items_;
    // Never counted back, so a mark noted under an account left stays below
    // every write taken since.
    quint64 taken_ = 0;
    mutable quint64 era_ = OpenWrites::instance().era();
};

}  // namespace tavlen
