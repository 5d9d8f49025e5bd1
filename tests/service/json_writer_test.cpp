// The JSON writer for large values: its text must read back as the value it
// was given, in the forms the script engine's own writer uses.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QVariantMap>

#include "service/json_writer.h"

using namespace tavlen;

TEST(JsonWriter, WritesEachKindAsTheEngineDoes) {
    const struct {
        QVariant value;
        QByteArray text;
    } cases[] = {
        {QVariant(QStringLiteral("plain")), R"("plain")"},
        {QVariant(QStringLiteral("q\"b\\s/")), R"("q\"b\\s/")"},
        {QVariant(QStringLiteral("\b\f\n\r\t\x01\x1f")), R"("\b\f\n\r\t\u0001\u001f")"},
        {QVariant(QString::fromUtf8("кир €")), QByteArray("\"") + "кир €" + "\""},
        {QVariant(QString::fromUtf8("😀")), "\"\xF0\x9F\x98\x80\""},
        // Half a pair, at the end and before another character.
        {QVariant(QString(QChar(0xD83D))), R"("\ud83d")"},
        {QVariant(QString(QChar(0xDE00)) + "x"), R"("\ude00x")"},
        {QVariant(1735689600000.0), "1735689600000"},
        {QVariant(-3), "-3"},
        {QVariant(0.5), "0.5"},
        {QVariant(1e300), "1e+300"},
        {QVariant(std::numeric_limits<double>::quiet_NaN()), "null"},
        {QVariant(std::numeric_limits<double>::infinity()), "null"},
        {QVariant(true), "true"},
        {QVariant::fromValue(nullptr), "null"},
        {QVariant(), "null"},
        {QVariantList{1, QVariant(), "a"}, R"([1,null,"a"])"},
        {QVariantMap{{"b", 2}, {"gone", QVariant()}, {"a", QVariantList{}}}, R"({"a":[],"b":2})"},
        {QVariantMap{}, "{}"},
        // A text handed over in pieces is one string; other kinds add nothing.
        {QVariantMap{{QString(QChar(0)) + "joined", QVariantList{"a\"", 3, "b\n", QVariant()}}}, R"("a\"b\n")"},
        {QVariantMap{{QString(QChar(0)) + "joined", QVariantList{}}}, R"("")"},
        // The same name beside others is an ordinary member.
        {QVariantMap{{QString(QChar(0)) + "joined", QVariantList{}}, {"x", 1}}, R"({"\u0000joined":[],"x":1})"},
    };
    for (const auto& c : cases) {
        const QByteArray text = jsonText(c.value);
        EXPECT_EQ(text, c.text) << c.text.toStdString();
        QJsonParseError error{};
        QJsonDocument::fromJson("[" + text + "]", &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    }
}

TEST(JsonWriter, APairSplitBetweenPiecesReadsBackWhole) {
    const QString face = QString::fromUtf8("😀");
    const QVariantMap pieces{{QString(QChar(0)) + "joined", QVariantList{"x" + face.left(1), face.right(1) + "y"}}};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + jsonText(pieces) + "]");
    EXPECT_EQ(doc.array().at(0).toString(), "x" + face + "y");
}

TEST(JsonWriter, LongStringsWithEveryFormReadBack) {
    // Growth of the text across strings of every width.
    QString s;
    for (int i = 0; i < 20000; ++i) s += QString::fromUtf8(i % 3 ? "a\"ж\n" : "😀\x02");
    const QVariantList list{s, QVariantMap{{"k", s}}, s};
    const QJsonDocument doc = QJsonDocument::fromJson(jsonText(list));
    ASSERT_TRUE(doc.isArray());
    EXPECT_EQ(doc.array().at(0).toString(), s);
    EXPECT_EQ(doc.array().at(1).toObject().value("k").toString(), s);
    EXPECT_EQ(doc.array().at(2).toString(), s);
}
