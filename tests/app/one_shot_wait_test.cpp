// A wait on a signal that can come twice in one turn of the event loop: a
// leave drops the open writes (a "drained" told from the loop) while a
// hold of the account left ends in the same turn (another). The wait ends
// once, and the second word reaches no frame that has ended.
#include <QCoreApplication>

#include "engine/export_file.h"
#include "engine/next_signal.h"
#include "engine/open_writes.h"
#include "store_fixture.h"

using namespace tavlen;

namespace {
// Turns the loop a few times, so every queued delivery has run.
void turnTheLoop() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}
}  // namespace

TEST(OneShotWait, DrainedToldTwiceInOneTurnEndsTheWaitOnce) {
    const int item = 0;
    auto hold = std::make_unique<OpenWrites::Hold>(&item, QStringLiteral("x"));
    auto ends = std::make_shared<int>(0);
    // Not kept: the frame goes the moment the wait ends, as the leave's does.
    [](std::shared_ptr<int> ends) -> QCoro::Task<void> {
        QCoro::Task<void> drained = nextSignal(&OpenWrites::instance(), &OpenWrites::drained);
        co_await std::move(drained);
        ++*ends;
    }(ends);
    OpenWrites::instance().drop();
    hold.reset();
    ASSERT_TRUE(waitUntil([&] { return *ends > 0; })) << "the wait never ended";
    turnTheLoop();
    EXPECT_EQ(*ends, 1);
}

class OneShotLeave : public StoreFixture {};

// The quit's wait on a choice still out, and the data copy's: the user's
// account is left meanwhile ("now") as the choice's write ends.
TEST_F(OneShotLeave, TheLeavesWaitAndTheDataCopysWaitEndOnceWhenDrainedComesTwice) {
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "the data copy" : "the quit's wait");
        const int item = 0;
        auto hold = std::make_unique<OpenWrites::Hold>(&item, QStringLiteral("x"));
        bool ended = false;
        QCoro::Task<void> wait = [](Store* store, bool copy, bool& ended) -> QCoro::Task<void> {
            if (copy) {
                // The copy's own reads may fail here; its wait is what counts.
                try {
                    QCoro::Task<ExportFile> exported = store->exportData();
                    co_await std::move(exported);
                } catch (...) {
                }
            } else {
                QCoro::Task<bool> quit = store->settleBeforeQuit();
                co_await std::move(quit);
            }
            ended = true;
        }(store.get(), copy, ended);
        QCoreApplication::processEvents();
        OpenWrites::instance().drop();
        hold.reset();
        ASSERT_TRUE(waitUntil([&] { return ended; })) << "the wait never ended";
        turnTheLoop();
    }
}
