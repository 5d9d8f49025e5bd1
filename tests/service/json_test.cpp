/*
 * Checks J, a view of a JSON value in which whatever is absent, null or of the wrong kind reads as
 * missing instead of failing. Subscripts return another J, so a long chain needs no check in
 * between; the readers str, num, boolean, array and object end the chain. The tests cover missing
 * values first, then containers, the conversions of scalars, and the order of object members.
 * Small texts go in through doc(), and expectMissing() states in one place what a missing value
 * must answer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "service/json.h"

using namespace tavlen;

namespace {

J doc(const char* text) {
    return J::parse(QByteArray(text));
}

// A missing value must answer each reader with nothing, empty or false, and stay missing when
// indexed by a name or a number. Code that reads replies can then test the end of a chain alone.
void expectMissing(const J& j) {
    EXPECT_TRUE(j.missing());
    EXPECT_TRUE(j["a"].missing());
    EXPECT_TRUE(j[0].missing());
    EXPECT_TRUE(j.array().isEmpty());
    EXPECT_TRUE(j.object().isEmpty());
    EXPECT_FALSE(j.str().has_value());
    EXPECT_FALSE(j.num().has_value());
    EXPECT_FALSE(j.boolean());
}

}  // namespace

TEST(Json, NullAbsentAndUnparsableAllReadAsMissing) {
    const J root = doc(R"({"nul": null, "s": "x"})");
    expectMissing(root["nul"]);
    expectMissing(root["absent"]);
    expectMissing(J(QJsonValue()));
    expectMissing(J(QJsonValue(QJsonValue::Undefined)));
    expectMissing(J());
    expectMissing(doc("{not json"));
    // "s" holds a string, so the chain goes wrong at its second step, and the remaining subscripts
    // must carry that through.
    expectMissing(root["s"]["deeper"][3]["still"]);
}

TEST(Json, ArrayKeepsNullElementsInPlace) {
    const J a = doc(R"([1, null, "c"])");
    const QList<J> items = a.array();
    // ASSERT, because the subscripts below would run past a shorter list. A null keeps its place,
    // so the positions after it match those in the text.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].num(), 1.0);
    EXPECT_TRUE(items[1].missing());
    EXPECT_EQ(items[2].str(), QString("c"));
    EXPECT_TRUE(a[1].missing());
    EXPECT_EQ(a[2].str(), QString("c"));
    EXPECT_TRUE(a[3].missing());
    // A negative index is out of range; it does not count from the end.
    EXPECT_TRUE(a[-1].missing());
}

TEST(Json, WrongContainerKindReadsAsMissing) {
    // The member named "0" tells the two kinds of subscript apart: a number does not look up a
    // name, and a name does not index an array.
    const J root = doc(R"({"obj": {"0": 1}, "arr": [1]})");
    EXPECT_TRUE(root["obj"][0].missing());
    EXPECT_TRUE(root["arr"]["0"].missing());
    EXPECT_TRUE(root["obj"].array().isEmpty());
    EXPECT_TRUE(root["arr"].object().isEmpty());
    EXPECT_EQ(root["obj"]["0"].num(), 1.0);
}

TEST(Json, ScalarReadersFollowTheirTypeRules) {
    struct Case {
        const char* json;
        std::optional<QString> str;
        std::optional<double> num;
        bool boolean;
    };
    // 9007199254740993 is 2^53 + 1: str() keeps its digits, while num() gives the nearest double,
    // one less. A string gives a number only when the whole of it is one, so " 42" and "12px" do
    // not, yet hexadecimal works: 0x1p3 is 1 times 2^3, or 8. boolean() ignores strings, even
    // "true" and "42". The split literal in the NUL row keeps the 2 out of the octal escape, and
    // the length 3 keeps the NUL.
    const Case cases[] = {
        {"5", QString("5"), 5.0, true},
        {"0", QString("0"), 0.0, false},
        {"-12", QString("-12"), -12.0, true},
        {"2.5", QString("2.5"), 2.5, true},
        {"3.0", QString("3"), 3.0, true},
        {"9007199254740993", QString("9007199254740993"), 9007199254740992.0, true},
        {"true", std::nullopt, 1.0, true},
        {"false", std::nullopt, 0.0, false},
        {R"("42")", QString("42"), 42.0, false},
        {R"("true")", QString("true"), std::nullopt, false},
        {R"("")", QString(""), std::nullopt, false},
        {R"(" 42")", QString(" 42"), std::nullopt, false},
        {R"("42 ")", QString("42 "), std::nullopt, false},
        {R"("\n42")", QString("\n42"), std::nullopt, false},
        {R"("1,5")", QString("1,5"), std::nullopt, false},
        {R"("12px")", QString("12px"), std::nullopt, false},
        {R"("1.5")", QString("1.5"), 1.5, false},
        {R"("-2")", QString("-2"), -2.0, false},
        {R"("1e3")", QString("1e3"), 1000.0, false},
        {R"(".5")", QString(".5"), 0.5, false},
        {R"("0x10")", QString("0x10"), 16.0, false},
        {R"("0x1p3")", QString("0x1p3"), 8.0, false},
        {R"("4\u00002")",
         QString::fromUtf8("4\0"
                           "2",
                           3),
         std::nullopt, false},
        {"[1]", std::nullopt, std::nullopt, false},
        {"{}", std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Wrapped in an array and taken out again, since a bare scalar at the top level is not
        // read as a document.
        const J j = doc((QByteArray("[") + c.json + "]").constData())[0];
        EXPECT_EQ(j.str(), c.str);
        EXPECT_EQ(j.num(), c.num);
        EXPECT_EQ(j.boolean(), c.boolean);
    }
}

TEST(Json, NumericStringsAcceptInfinityAndNanInAnyCase) {
    for (const char* s : {"inf", "INF", "Infinity", "-inf"}) {
        const auto v = J(QJsonValue(QString(s))).num();
        ASSERT_TRUE(v.has_value()) << s;
        EXPECT_TRUE(std::isinf(*v)) << s;
    }
    const auto nan = J(QJsonValue(QString("NaN"))).num();
    ASSERT_TRUE(nan.has_value());
    // NaN is unequal to itself, so it cannot be checked by comparing.
    EXPECT_TRUE(std::isnan(*nan));
}

TEST(Json, NumericStringsIgnoreTheProcessLocale) {
    // The application runs under the user's locale, where the decimal mark may be a comma.
    const char* old = setlocale(LC_NUMERIC, nullptr);
    // The next setlocale call may overwrite what the pointer leads to, so the name is copied
    // before the switch.
    const std::string saved = old ? old : "C";
    if (!setlocale(LC_NUMERIC, "ru_RU.UTF-8")) GTEST_SKIP() << "no ru_RU locale installed";
    EXPECT_EQ(J(QJsonValue(QString("1.5"))).num(), 1.5);
    EXPECT_FALSE(J(QJsonValue(QString("1,5"))).num().has_value());
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Json, ObjectMembersComeInCodePointOrder) {
    const J j = doc(R"({"b": 1, "B": 2, "a": 3, "10": 4, "9": 5, "a10": 6, "a9": 7, "Z": 8})");
    QStringList keys;
    for (const auto& [k, v] : j.object()) keys << k;
    // Digits are compared as characters, not as numbers: "10" comes before "9" and "a10" before
    // "a9". Capitals precede small letters.
    EXPECT_EQ(keys, QStringList({"10", "9", "B", "Z", "a", "a10", "a9", "b"}));
    EXPECT_EQ(j.object().first().second.num(), 4.0);
}

TEST(Json, ObjectOrderPutsAstralKeysAfterHighBmpKeys) {
    // UTF-16 order would put U+1F600 (a surrogate pair) before U+FF21.
    const QString astral = QString::fromUcs4(U"\U0001F600");
    // The surrogate pair starts with 0xD83D, which is below 0xFF21, though the code point is above
    // it. QJsonObject's own key order is therefore not enough here.
    const QString fullwidth = QString::fromUcs4(U"\uFF21");
    QJsonObject o;
    o.insert(astral, 1);
    o.insert(fullwidth, 2);
    o.insert("z", 3);
    const auto members = J(o).object();
    ASSERT_EQ(members.size(), 3);
    EXPECT_EQ(members[0].first, "z");
    EXPECT_EQ(members[1].first, fullwidth);
    EXPECT_EQ(members[2].first, astral);
}

TEST(Json, ObjectKeepsNullMembersAsMissingViews) {
    const auto members = doc(R"({"a": null, "b": 1})").object();
    // Listing the members is how a null one can be told from an absent one, as a subscript reads
    // both as missing.
    ASSERT_EQ(members.size(), 2);
    EXPECT_TRUE(members[0].second.missing());
    EXPECT_EQ(members[1].second.num(), 1.0);
}

TEST(Json, ParseOfTopLevelScalarOrEmptyIsMissing) {
    EXPECT_TRUE(J::parse("").missing());
    EXPECT_TRUE(J::parse("null").missing());
    EXPECT_EQ(J::parse(R"({"a":[{"b":"c"}]})")["a"][0]["b"].str(), QString("c"));
}
