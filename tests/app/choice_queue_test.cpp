// A setting's queue of choices: while a send is out only the newest choice
// waits, and one left behind when the user left the account without it is
// never sent, while the queue takes the next account's choices as usual.
#include <QCoreApplication>
#include <QCoroSignal>
#include <memory>

#include "engine/cancel_flag.h"
#include "engine/choice_queue.h"
#include "engine/open_writes.h"
#include "support/service_double.h"

using namespace tavlen;

TEST(ChoiceQueueTest, AChoiceDroppedWithItsAccountLeavesTheQueueFreeForTheNext) {
    QStringList sent;
    std::shared_ptr<CancelFlag> out;
    ChoiceQueue queue([] { return QString(); }, [&](QString value) -> QCoro::Task<void> {
        sent << value;
        auto answered = std::make_shared<CancelFlag>();
        out = answered;
        co_await qCoro(answered.get(), &CancelFlag::cancelled);
    });
    int told = 0;
    QObject::connect(&queue, &ChoiceQueue::settled, [&] { ++told; });

    queue.choose("a", std::nullopt);
    queue.choose("b", std::nullopt);  // waits behind "a"
    queue.choose("c", std::nullopt);  // takes the place of "b"
    ASSERT_TRUE(out);
    OpenWrites::instance().drop();  // the user left without them
    out->cancel();
    ASSERT_TRUE(waitUntil([&] { return !queue.sending(); })) << "the queue stayed busy with a dropped choice";
    EXPECT_EQ(sent, QStringList({"a"}));
    EXPECT_EQ(told, 0);
    EXPECT_EQ(OpenWrites::instance().count(), 0);

    queue.choose("d", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return sent.size() == 2; })) << "a choice after the drop was never sent";
    out->cancel();
    ASSERT_TRUE(waitUntil([&] { return !queue.sending(); }));
    EXPECT_EQ(sent, QStringList({"a", "d"}));
    EXPECT_EQ(told, 1);
}
