/*
 * Checks the texts and answers the store derives for display from the account and the model list:
 * the user's name, the balance in a short and a long form, and the chosen model's name, provider
 * and lock. Each test puts an account or models straight into the store and reads the result at
 * once, so neither a service nor an event loop takes part. The fixture's members are built in
 * order, folder, guard, store, so that the store starts with its paths already inside the
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "service/paths.h"
#include "state/store.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

class AccountTexts : public ::testing::Test {
protected:
    // Replaces the whole account, so its other fields fall back to their defaults. An empty value
    // means an account without a balance, which is a different case from having no account.
    void setBalance(std::optional<double> b) {
        Account a;
        a.balance = b;
        store.setAccount(a);
    }
    QTemporaryDir root;
    PathsRootGuard rootSet{root.path()};
    Store store;
};

}  // namespace

TEST_F(AccountTexts, UserNameFallsBackInOrder) {
    EXPECT_EQ(store.userName(), "Ключ Tavlen");
    // Within a profile a present name wins even when it is empty, then "lg", then "e@x". A profile
    // with none of them gives the general word and does not fall through to the key prefix, which
    // counts only when there is no profile.
    struct Case {
        std::optional<Profile> profile;
        std::optional<QString> prefix;
        QString expect;
    } cases[] = {
        {Profile{std::nullopt, "e@x", std::nullopt, "lg", std::nullopt}, std::nullopt, "lg"},
        {Profile{std::nullopt, "e@x", std::nullopt, std::nullopt, std::nullopt}, std::nullopt, "e@x"},
        {Profile{std::nullopt, "e@x", QString(""), "lg", std::nullopt}, std::nullopt, ""},  // present empty name
        {Profile{}, QString("tv_x"), "Аккаунт"},
        {std::nullopt, QString("tv_ab12"), "Ключ tv_ab12…"},
        {std::nullopt, std::nullopt, "Ключ Tavlen"},
    };
    for (const Case& c : cases) {
        Account a;
        a.profile = c.profile;
        a.key_prefix = c.prefix;
        store.setAccount(a);
        EXPECT_EQ(store.userName(), c.expect);
    }
}

TEST_F(AccountTexts, BalanceShortUsesCompactForms) {
    // The form is chosen before rounding: 999.5 is below 1000, so it takes the plain form and then
    // rounds to "1000", not "1.0K". Halves round away from zero, hence "-3" for -2.5.
    struct Case {
        std::optional<double> b;
        QString expect;
    } cases[] = {
        {2'500'000, "2.50M"}, {1'000'000, "1.00M"}, {12'345, "12K"}, {10'000, "10K"},     {1'500, "1.5K"},
        {999.5, "1000"},      {999.4, "999"},       {-2.5, "-3"},    {std::nullopt, "—"},
    };
    for (const Case& c : cases) {
        setBalance(c.b);
        // A failure prints the balance, with -1 standing for the row that has none.
        EXPECT_EQ(store.balanceShort(), c.expect) << (c.b ? *c.b : -1);
    }
    store.setAccount(std::nullopt);
    EXPECT_EQ(store.balanceShort(), "—");
}

TEST_F(AccountTexts, BalanceTextGroupsThousandsWithASpace) {
    setBalance(1234567.8);
    EXPECT_EQ(store.balanceText(), "1 234 568");
    setBalance(12);
    EXPECT_EQ(store.balanceText(), "12");
    store.setAccount(std::nullopt);
    EXPECT_EQ(store.balanceText(), "—");
}

TEST_F(AccountTexts, ModelQuestions) {
    auto model = [](QString id, std::optional<QString> name, std::optional<QString> provider) {
        ModelInfo m;
        m.id = id;
        m.display_name = name;
        m.provider = provider;
        return m;
    };
    store.setModels({model("a", QString(""), QString("x")), model("b", std::nullopt, std::nullopt),
                     model("c", QString("Cee"), QString("y"))});
    store.setModel("a");
    EXPECT_EQ(store.modelName(), "a");  // empty display name
    EXPECT_EQ(store.modelProvider(), QString("x"));
    store.setModel("b");
    EXPECT_EQ(store.modelName(), "b");
    EXPECT_FALSE(store.modelProvider());
    store.setModel("c");
    EXPECT_EQ(store.modelName(), "Cee");
    // An id that is not in the list is shown as it is, with no provider.
    store.setModel("zzz");
    EXPECT_EQ(store.modelName(), "zzz");
    EXPECT_FALSE(store.modelProvider());

    // Locked only with a family label and fewer than two models.
    EXPECT_FALSE(store.modelLocked());  // no account
    Account fam;
    // An empty label still counts as a label; only a missing one means the account is not a
    // family's.
    fam.family_label = QString("");
    store.setAccount(fam);
    EXPECT_FALSE(store.modelLocked());  // three models
    store.setModels({model("a", std::nullopt, std::nullopt)});
    EXPECT_TRUE(store.modelLocked());
    store.setModels({});
    EXPECT_TRUE(store.modelLocked());
    store.setAccount(Account{});
    EXPECT_FALSE(store.modelLocked());
}
