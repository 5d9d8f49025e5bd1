// The keychain item over a store in memory.
#include <gtest/gtest.h>

#include "service/keychain.h"
#include "support/shared_state.h"

using namespace tavlen;

// GoogleTest builds a new fixture object for each test, so each starts with an empty store. Tests
// keep the pointer to look behind Keychain's back and to make writes fail.
class KeychainTest : public ::testing::Test {
protected:
    void SetUp() override { Keychain::setStoreForTests(store); }
    KeychainGuard keysBack;
    std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
};

TEST_F(KeychainTest, SavingTwiceKeepsOneItemWithTheSecondKey) {
    EXPECT_FALSE(Keychain::read());
    Keychain::save("tv_live_first");
    Keychain::save("tv_live_second");
    EXPECT_EQ(store->count(), 1);
    EXPECT_EQ(Keychain::read(), QStringLiteral("tv_live_second"));
    // Read from the store directly, to prove that the second key replaced the first under the same
    // service and account.
    EXPECT_EQ(store->read(Keychain::service, Keychain::account), QByteArray("tv_live_second"));
    Keychain::remove();
    EXPECT_FALSE(Keychain::read());
    EXPECT_EQ(store->count(), 0);
}

TEST_F(KeychainTest, BytesThatAreNotUtf8ReadAsNoKey) {
    // 0xFF and 0xFE occur nowhere in valid UTF-8.
    store->write(Keychain::service, Keychain::account, QByteArray("tv_\xff\xfe", 5));
    EXPECT_FALSE(Keychain::read());
}

TEST_F(KeychainTest, WithoutAStoreTheKeyLivesForTheRunAndTheUserIsTold) {
    // Set before the first save, so no key ever reaches the store.
    store->failWrites = true;
    int told = 0;
    const auto c = QObject::connect(Keychain::notifier(), &Keychain::Notifier::sessionOnly, [&] { ++told; });
    Keychain::save("tv_live_runonly");
    Keychain::save("tv_live_runonly2");
    // The lambda holds a reference to a local counter, so it must not outlive this test.
    QObject::disconnect(c);
    // Two saves fail, but the user is told once; the second still replaces the key held in memory.
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(Keychain::sessionOnly());
    EXPECT_EQ(store->count(), 0);  // nothing written anywhere
    EXPECT_EQ(Keychain::read(), QStringLiteral("tv_live_runonly2"));
    EXPECT_FALSE(Keychain::sessionOnlyNotice().isEmpty());
    Keychain::remove();
    EXPECT_FALSE(Keychain::read());
}
