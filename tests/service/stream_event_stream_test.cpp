// The event-stream reader: line ends across chunk boundaries, the data-line
// rule, bad bytes and very long lines.
#include "service/event_stream.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace tavlen;

namespace {

// Feeds the body in the given pieces and collects the compact JSON of every
// object handed on.
QStringList read(const QList<QByteArray>& chunks) {
    EventStream reader;
    QStringList out;
    auto sink = [&](const QJsonObject& o) {
        out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
        return true;
    };
    for (const QByteArray& c : chunks) reader.feed(c, sink);
    reader.finish(sink);
    return out;
}

QStringList readWhole(const QByteArray& body) {
    return read({body});
}

}  // namespace

TEST(EventStream, EveryLineEndSplitsLinesWhereverTheChunksBreak) {
    // Cyrillic text so that some cuts fall inside a UTF-8 sequence, and every
    // kind of line end, so that some cuts fall between a CR and its LF.
    const QByteArray body = QByteArray("event: content_block_delta\r\n") + "data: {\"t\":\"Привет\"}\r\n\r\n" +
                            ": comment\r" + "data:{\"t\":\"мир\"}\r\r" + "data: {\"n\":1}\n\n" +
                            "data: {\"t\":\"конец\"}";
    const QStringList expected = {R"({"t":"Привет"})", R"({"t":"мир"})", R"({"n":1})", R"({"t":"конец"})"};
    ASSERT_EQ(readWhole(body), expected);

    for (int cut = 0; cut <= body.size(); ++cut) {
        EXPECT_EQ(read({body.left(cut), body.mid(cut)}), expected) << "cut at " << cut;
    }
    QList<QByteArray> bytes;
    for (char c : body) bytes << QByteArray(1, c);
    EXPECT_EQ(read(bytes), expected);
}

TEST(EventStream, CrLfSplitAcrossChunksIsOneLineEnd) {
    // A CR at the end of one chunk and an LF at the start of the next must not
    // make an extra empty line that would end an event early; nor may a lone
    // CR swallow the first byte of the next line.
    EXPECT_EQ(read({"data: {\"a\":1}\r", "\ndata: {\"b\":2}\r", "data: {\"c\":3}\n"}),
              (QStringList{R"({"a":1})", R"({"b":2})", R"({"c":3})"}));
}

TEST(EventStream, DataLineRule) {
    struct Case {
        const char* line;
        const char* object;  // nullptr: nothing handed on
    };
    const Case cases[] = {
        {"data:{\"a\":1}", R"({"a":1})"},
        {"data: {\"a\":1}", R"({"a":1})"},
        {"data: \t {\"a\":1} \t ", R"({"a":1})"},
        {"data:\xC2\xA0{\"a\":1}\xE3\x80\x80", R"({"a":1})"},      // no-break space, ideographic space
        {"data:\xE2\x80\x83{\"a\":1}\xE2\x80\xAF", R"({"a":1})"},  // em space, narrow no-break space
        {"data: [DONE]", nullptr},
        {"data:", nullptr},
        {"data:   ", nullptr},
        {"data: [1,2]", nullptr},
        {"data: \"text\"", nullptr},
        {"data: {\"a\":", nullptr},
        {"data: {} trailing", nullptr},
        {"Data: {\"a\":1}", nullptr},
        {" data: {\"a\":1}", nullptr},
        {"event: message", nullptr},
        {": {\"a\":1}", nullptr},
        {"id: 7", nullptr},
    };
    for (const Case& c : cases) {
        const auto object = EventStream::dataObject(QByteArrayView(c.line, qstrlen(c.line)));
        if (c.object == nullptr) {
            EXPECT_FALSE(object.has_value()) << c.line;
        } else {
            ASSERT_TRUE(object.has_value()) << c.line;
            EXPECT_EQ(QJsonDocument(*object).toJson(QJsonDocument::Compact), QByteArray(c.object)) << c.line;
        }
        // The same line inside a body, followed by a good one: nothing is lost.
        const QStringList got = readWhole(QByteArray(c.line) + "\ndata: {\"z\":0}\n");
        EXPECT_EQ(got.size(), c.object ? 2 : 1) << c.line;
        EXPECT_EQ(got.last(), R"({"z":0})") << c.line;
    }
}

TEST(EventStream, InvalidUtf8IsReplacedNotFatal) {
    struct Case {
        QByteArray text;
        QString expected;
    };
    const QString bad(QChar(0xFFFD));
    const Case cases[] = {
        {"a\xFF"
         "b",
         "a" + bad + "b"},
        {"\xC3(", bad + "("},             // a lead byte without its continuation
        {"\xED\xA0\x80", QString()},      // an encoded surrogate
        {"\xC0\xAF", QString()},          // an overlong slash
        {"\xF4\x90\x80\x80", QString()},  // above U+10FFFF
        {"ok \xD0\x9F", QStringLiteral("ok П")},
    };
    for (const Case& c : cases) {
        const QStringList got = readWhole("data: {\"t\":\"" + c.text + "\"}\ndata: {\"z\":0}\n");
        ASSERT_EQ(got.size(), 2) << c.text.toHex().constData();
        const QJsonObject o = QJsonDocument::fromJson(got.first().toUtf8()).object();
        const QString t = o.value("t").toString();
        if (c.expected.isNull()) {
            EXPECT_TRUE(t.contains(bad)) << c.text.toHex().constData();
        } else {
            EXPECT_EQ(t, c.expected) << c.text.toHex().constData();
        }
    }
}

TEST(EventStream, TwoMegabyteLineInSmallChunks) {
    const QByteArray text(2 * 1024 * 1024, 'x');
    const QByteArray body = "event: big\n: " + QByteArray(3 * 1024 * 1024, 'c') + "\ndata: {\"t\":\"" + text +
                            "\"}\n\ndata: {\"after\":true}\n";
    EventStream reader;
    QList<QJsonObject> got;
    auto sink = [&](const QJsonObject& o) {
        got << o;
        return true;
    };
    for (qsizetype at = 0; at < body.size(); at += 16384)
        reader.feed(QByteArrayView(body).sliced(at, qMin<qsizetype>(16384, body.size() - at)), sink);
    reader.finish(sink);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].value("t").toString().size(), text.size());
    EXPECT_TRUE(got[1].value("after").toBool());
}

TEST(EventStream, SinkCanStopTheReader) {
    EventStream reader;
    int seen = 0;
    auto sink = [&](const QJsonObject&) { return ++seen < 2; };
    reader.feed("data: {}\ndata: {}\ndata: {}\n", sink);
    reader.feed("data: {}\n", sink);
    reader.finish(sink);
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(reader.stopped());
}

TEST(EventStream, LastLineWithoutLineEndIsReadAtTheEnd) {
    EventStream reader;
    int seen = 0;
    auto sink = [&](const QJsonObject&) { return ++seen, true; };
    reader.feed("data: {\"a\"", sink);
    reader.feed(":1}", sink);
    EXPECT_EQ(seen, 0);  // not yet: the line might go on
    reader.finish(sink);
    EXPECT_EQ(seen, 1);
}
