#pragma once
#include <QtGlobal>
#include <algorithm>
#include <memory>
#include <utility>

#include "engine/open_writes.h"

namespace tavlen {

// The writes that change the account's balance at the service (a top-up key
// redeemed, keys merged), counted from the moment one is sent until its
// reply is in. A read of the account asked while one was out, or before one
// was sent, may bring the balance as it was before the write: the balance
// shown is then the one the write's own read brings, asked once it ended.
//
// The count is the account's (`OpenWrites::era`): a write of an account left
// makes no read of the next one stale.
class BalanceWrites {
    struct Counts {
        quint64 taken = 0;
        int open = 0;
        // Reads of the account, numbered as they are asked, and the newest
        // of them filed so far.
        quint64 readsAsked = 0;
        quint64 readFiled = 0;
        quint64 era = OpenWrites::instance().era();
        // Forgets the writes of an account left.
        void fresh() {
            const quint64 now = OpenWrites::instance().era();
            if (era == now) return;
            era = now;
            open = 0;
        }
    };

public:
    // One write counted while it lives; it may outlive the store.
    class Hold {
    public:
        Hold(Hold&& other) noexcept
            : counts_(std::move(other.counts_)), era_(other.era_), open_(std::move(other.open_)) {}
        Hold& operator=(Hold&&) = delete;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { release(); }
        // The reply is in: a read asked from now on may bring what it did.
        void release() {
            if (!counts_) return;
            const std::shared_ptr<Counts> counts = std::exchange(counts_, nullptr);
            counts->fresh();
            if (counts->era == era_) --counts->open;
            open_ = OpenWrites::Hold();
        }
        // The account the write was sent under is still the one signed in.
        bool current() const { return OpenWrites::instance().current(era_); }

    private:
        friend class BalanceWrites;
        Hold(std::shared_ptr<Counts> counts, quint64 era, const void* item)
            : counts_(std::move(counts)), era_(era), open_(item, QString()) {}
        std::shared_ptr<Counts> counts_;
        quint64 era_ = 0;
        // Quitting waits for the write like for every other one.
        OpenWrites::Hold open_;
    };

    Hold take() {
        counts_->fresh();
        ++counts_->taken;
        ++counts_->open;
        return Hold(counts_, counts_->era, counts_.get());
    }

    // Noted as a read of the account is asked for.
    struct Asked {
        quint64 mark = 0;
        bool open = false;
        quint64 read = 0;
    };
    Asked ask() const {
        counts_->fresh();
        return {counts_->taken, counts_->open > 0, ++counts_->readsAsked};
    }
    // Whether the read asked at `asked` may bring the balance as it was
    // before a write: one was out then, or was sent since.
    bool decided(const Asked& asked) const { return asked.open || counts_->taken > asked.mark; }
    // Whether a read asked after this one was filed first: every write that
    // changes the balance (an answer, a picture, a model's check) reads it
    // once it ended, so an older read that comes later would put back the
    // balance from before that write.
    bool overtaken(const Asked& asked) const { return counts_->readFiled > asked.read; }
    void filed(const Asked& asked) { counts_->readFiled = std::max(counts_->readFiled, asked.read); }

private:
    // Never counted back, so a mark noted under an account left stays below
    // every write taken since.
    std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

}  // namespace tavlen
