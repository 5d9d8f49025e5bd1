// Provider groups of the model menu and the price text of its rows.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "chat/model_grouping.h"
#include "service/model_info.h"
#include "markdown_test_print.h"

using namespace tavlen;

namespace {

// The service's model record, as the composer's menu receives it.
using Model = ModelInfo;

// Checks three static functions of ModelGrouping: mul, which turns a multiplier into text,
// priceText, which gives a model's price or nothing, and grouped, which sorts models into provider
// groups. The first two tests feed mul plain numbers, with and without a decimal-comma locale. The
// price and grouping tests build their models through this helper, where an empty optional stands
// for a field the service left out.
Model pricedModel(const QString& id, std::optional<QString> provider, std::optional<QString> providerName,
            std::optional<Model::Multipliers> multipliers) {
    Model m;
    m.id = id;
    m.provider = provider;
    m.provider_name = providerName;
    m.multipliers = multipliers;
    return m;
}

// From ten up the text is a whole number with halves going up, so 12.5 gives 13 and 10.5 gives 11.
// Below ten it keeps two significant digits, and an exact half goes to the even digit: 2.25 gives
// 2.2 and 0.125 gives 0.12.
TEST(ModelGroupPrice, MultiplierText) {
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {150, "150"},   {12.5, "13"}, {10, "10"},         {9.96, "10"},   {9.94, "9.9"},  {2.25, "2.2"},
        {1.5, "1.5"},   {1, "1"},     {0.999, "1"},       {0.5, "0.5"},   {0.25, "0.25"}, {0.125, "0.12"},
        {0.05, "0.05"}, {0, "0"},     {0.00001, "1e-05"}, {-0.5, "-0.5"}, {-12.5, "-12"}, {1.25, "1.2"},
        {15, "15"},     {0.3, "0.3"}, {10.5, "11"},
    };
    for (const auto& c : cases) EXPECT_EQ(ModelGrouping::mul(c.x), QString::fromLatin1(c.text)) << c.x;
}

TEST(ModelGroupPrice, MultiplierTextIgnoresTheLocale) {
    // The Russian locale writes a decimal comma; the menu never does.
    if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8")) std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(ModelGrouping::mul(1.5), "1.5");
    EXPECT_EQ(ModelGrouping::mul(0.25), "0.25");
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    std::setlocale(LC_NUMERIC, "C");
}

// Only the exact provider "own" is free, whatever its multiplier. Other providers need a finite
// output multiplier, the second member, whose size fits a signed 64-bit integer: 9.2e18 is below
// 2^63, about 9.22e18, and 9.3e18 is above it. Without one the result is nullopt, not an empty
// string.
TEST(ModelGroupPrice, PriceText) {
    using M = Model::Multipliers;
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Model m;
        std::optional<QString> text;
    } cases[] = {
        {"own is free", pricedModel("a", "own", "A", M{{}, 3.0}), QStringLiteral("бесплатно")},
        {"output multiplier", pricedModel("b", "openai", {}, M{{}, 1.5}), QStringLiteral("×1.5")},
        {"one", pricedModel("b", "openai", {}, M{{}, 1.0}), QStringLiteral("×1")},
        {"capital Own is not own", pricedModel("c", "Own", {}, M{{}, 2.0}), QStringLiteral("×2")},
        {"own: prefix is not own", pricedModel("c", "own:x", {}, M{{}, 0.3}), QStringLiteral("×0.3")},
        {"no multipliers", pricedModel("d", "openai", {}, {}), std::nullopt},
        {"input alone", pricedModel("e", "openai", {}, M{2.0, {}}), std::nullopt},
        {"infinite", pricedModel("f", "x", {}, M{{}, inf}), std::nullopt},
        {"minus infinite", pricedModel("f", "x", {}, M{{}, -inf}), std::nullopt},
        {"not a number", pricedModel("g", "x", {}, M{{}, std::nan("")}), std::nullopt},
        {"past 64 bits", pricedModel("h", "x", {}, M{{}, 9.3e18}), std::nullopt},
        {"just inside 64 bits", pricedModel("i", "x", {}, M{{}, 9.2e18}), QStringLiteral("×9200000000000000000")},
    };
    for (const auto& c : cases) EXPECT_EQ(ModelGrouping::priceText(c.m), c.text) << c.name;
}

// Own models are keyed by "own:" plus the provider name, and a missing name and an empty one share
// the key "own:", which joins m6 and m8. The provider "own:weird" also sorts with the own groups,
// ahead of anthropic, although m9 comes last in the list.
TEST(ModelGroupPrice, GroupsOwnProvidersFirstInOrderOfAppearance) {
    const QList<Model> models = {
        pricedModel("m1", "anthropic", {}, {}), pricedModel("m2", "own", "A", {}),       pricedModel("m3", "openai", {}, {}),
        pricedModel("m4", "anthropic", {}, {}), pricedModel("m5", "own", "A", {}),       pricedModel("m6", "own", {}, {}),
        pricedModel("m7", {}, {}, {}),          pricedModel("m8", "own", QString(), {}), pricedModel("m9", "own:weird", {}, {}),
    };
    const auto groups = ModelGrouping::grouped(models);
    QStringList keys;
    QStringList ids;
    for (const auto& g : groups) {
        keys << g.key;
        QStringList in;
        for (const Model& m : g.models) in << m.id;
        ids << in.join(',');
    }
    EXPECT_EQ(keys, (QStringList{"own:A", "own:", "own:weird", "anthropic", "openai", ""}));
    EXPECT_EQ(ids, (QStringList{"m2,m5", "m6,m8", "m9", "m1,m4", "m3", "m7"}));
    EXPECT_TRUE(ModelGrouping::grouped(QList<Model>()).isEmpty());
}

}  // namespace
