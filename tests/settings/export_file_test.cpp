// The data export: the file's exact text, what a failed part becomes, and
// the requests the run makes against the service double.
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <limits>

#include "engine/export_file.h"
#include "engine/pretty_json.h"
#include "card_fixture.h"
#include "support/coro_wait.h"

using namespace tavlen;

// Checks the data export at two levels: the JSON writer and file name on their own, then whole
// runs against the service double. A run asks for the security report, memory, keys and chat list,
// then for each listed chat that has an id, and gathers the replies into one file. Failed keys or
// single chats become null and are reported beside the data, while a failure of another part
// throws and yields no file. Expected texts are compared byte for byte, so spacing, key order and
// escapes all count.
TEST(PrettyJson, WritesTheExportLayout) {
    const struct {
        QByteArray json;
        QByteArray text;
    } cases[] = {
        {R"({"b":1,"a":[true,null,"x/y"]})",
         "{\n  \"a\" : [\n    true,\n    null,\n    \"x\\/y\"\n  ],\n  \"b\" : 1\n}"},
        {R"({"e":[],"o":{}})", "{\n  \"e\" : [\n\n  ],\n  \"o\" : {\n\n  }\n}"},
        {R"(["q\"b\\n\n\t\u0001é"])", "[\n  \"q\\\"b\\\\n\\n\\t\\u0001é\"\n]"},
        {R"([1500000, 2.5, -0.125, 1e20, 9007199254740993])",
         "[\n  1500000,\n  2.5,\n  -0.125,\n  1e+20,\n  9007199254740993\n]"},
        {R"({"Z":1,"a":2,"_":3})", "{\n  \"Z\" : 1,\n  \"_\" : 3,\n  \"a\" : 2\n}"},
        // A key with a lone surrogate beside one past the basic plane: each
        // keeps its own value.
        {R"({"😀":1,"\udc00":2})", "{\n  \"😀\" : 1,\n  \"\\udc00\" : 2\n}"},
        {R"({"\ud800":[3],"😀":{"😀":4,"\udfff":5}})",
         "{\n  \"\\ud800\" : [\n    3\n  ],\n  \"😀\" : {\n    \"😀\" : 4,\n    \"\\udfff\" : 5\n  }\n}"},
    };
    // The top level is either an object or an array, and each needs its own accessor before it can
    // be passed on as a QJsonValue.
    for (const auto& c : cases)
        EXPECT_EQ(PrettyJson::write(QJsonDocument::fromJson(c.json).isObject()
                                        ? QJsonValue(QJsonDocument::fromJson(c.json).object())
                                        : QJsonValue(QJsonDocument::fromJson(c.json).array())),
                  c.text)
            << c.json.toStdString();
    // A value that is not finite becomes null instead of failing the file.
    QJsonArray odd;
    // JSON text has no spelling for infinity or NaN, so these values are put into the array
    // directly and not parsed.
    odd.append(std::numeric_limits<double>::infinity());
    odd.append(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(PrettyJson::write(odd), "[\n  null,\n  null\n]");
}

// Deep values are written on one line past the deepest laid-out level, so
// the file stays about as large as the data however deep it nests.
TEST(PrettyJson, DeepValuesStayCompact) {
    // The keys are given as b, a and expected as a, b: sorting holds in the compact form too, and
    // so does the escaped slash.
    QJsonValue inner = QJsonDocument::fromJson(R"({"b":[1,{}],"a":"x/y"})").object();
    QByteArray want = R"({"a":"x\/y","b":[1,{}]})";
    // Wraps from the inside out, i being the depth of the array added. At i = 0 the content is
    // indented by 2 spaces and the closing bracket by none. After kDeepest wraps the object sits
    // just past the last laid-out level, so it stays on one line.
    for (int i = PrettyJson::kDeepest - 1; i >= 0; --i) {
        inner = QJsonArray{inner};
        want = "[\n" + QByteArray((i + 1) * 2, ' ') + want + "\n" + QByteArray(i * 2, ' ') + "]";
    }
    EXPECT_EQ(PrettyJson::write(inner), want);

    // A megabyte nested a thousand deep, a hundred numbers on every level.
    QByteArray numbers;
    // Each entry is seven digits and a comma, so a level takes 1 + 800 bytes. A thousand levels,
    // the final 0 and the closing brackets make 801000 + 1 + 1000 = 802001 bytes.
    for (int i = 0; i < 100; ++i) numbers += QByteArray::number(1000000 + i) + ",";
    const QByteArray json = ("[" + numbers).repeated(1000) + "0" + QByteArray(1000, ']');
    ASSERT_GT(json.size(), 800'000);
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    ASSERT_TRUE(doc.isArray());
    const QByteArray file = PrettyJson::write(doc.array());
    // Indenting every level would break this bound by far: at two spaces a level, a hundred
    // numbers on each of a thousand levels would need about 100 MB of spaces alone.
    EXPECT_LT(file.size(), json.size() + 200'000);
    // Reading the file back proves that the change to the compact form loses no value and no
    // bracket.
    EXPECT_EQ(QJsonDocument::fromJson(file), doc);
}

TEST(ExportFileName, UsesTheUtcDate) {
    // Late evening west of UTC is already the next day in UTC.
    const QDateTime evening(QDate(2026, 3, 4), QTime(22, 30), Qt::OffsetFromUTC, -5 * 3600);
    // 22:30 at five hours behind UTC is 03:30 UTC on the 5th.
    EXPECT_EQ(ExportFile::fileName(evening), "tavlen-data-2026-03-05.json");
    const QDateTime morning(QDate(2026, 3, 4), QTime(1, 30), Qt::OffsetFromUTC, 3 * 3600);
    // 01:30 at three hours ahead of UTC is 22:30 UTC on the 3rd, so the date can also move back.
    EXPECT_EQ(ExportFile::fileName(morning), "tavlen-data-2026-03-03.json");
}

class ExportRun : public CardFixture {
protected:
    // A fixed time keeps exported_at and the file name the same on each run, which the byte
    // comparison depends on.
    static QDateTime clock() { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC); }
    ExportFile run() {
        return QCoro::waitFor(ExportFile::gather(API::shared(), [] { return clock(); }));
    }
    // Serves the three parts other than chats, with uneven data: a session that is the number 5, a
    // balance given as a string, selected given as 1, an empty key entry, and fields the export
    // must drop. A test that needs another reply for one of these sets its route after this call,
    // and the later route wins.
    void serveBasics() {
        svc.on("GET", "/api/account/security",
               Answer::json(200, QByteArray(R"({"profile":{"email":"a@b.c","name":"Ada"},
                 "sessions":[{"id":"s1","ua":"x/y","last":"2026"},5],
                 "logins":[{"ip":"1.2.3.4","at":"2026-01-01T00:00:00Z"}],"other":1})")));
        svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":"- likes tea","max":2000})")));
        svc.on("GET", "/api/account/keys",
               Answer::json(200, QByteArray(R"({"items":[{"key_prefix":"tv_live_ab","balance":"1500","selected":1,
                 "key":"tv_live_abSECRETSECRET"},{}]})")));
    }
};

TEST_F(ExportRun, WritesTheWholeFileByteForByte) {
    serveBasics();
    svc.on("GET", "/api/chats",
           Answer::json(200, QByteArray(R"({"items":[{"id":"c 1?","title":"One"},{"id":"a/b","title":"Two"},
             {"title":"No id"}]})")));
    // The id has to be percent-encoded as one path segment: a bare "?" would start a query, and
    // the bare "/" of the next id would split the path.
    svc.on("GET", "/api/chats/c%201%3F",
           Answer::json(200, QByteArray(R"({"id":"c 1?","messages":[{"role":"user","content":"hi"}]})")));
    svc.on("GET", "/api/chats/a%2Fb", Answer::json(500, QByteArray(R"({"error":"boom"})")));
    const ExportFile f = run();
    const QByteArray expected = R"({
  "chats" : [
    {
      "id" : "c 1?",
      "messages" : [
        {
          "content" : "hi",
          "role" : "user"
        }
      ]
    },
    {
      "id" : "a\/b",
      "messages" : null,
      "title" : "Two"
    },
    {
      "messages" : null,
      "title" : "No id"
    }
  ],
  "exported_at" : "2026-03-04T05:06:07Z",
  "keys" : [
    {
      "balance_tokens" : 1500,
      "in_use" : true,
      "key" : "tv_live_ab"
    },
    {
      "balance_tokens" : 0,
      "in_use" : false,
      "key" : ""
    }
  ],
  "memory" : "- likes tea",
  "profile" : {
    "email" : "a@b.c",
    "name" : "Ada"
  },
  "sessions" : [
    {
      "last" : "2026",
      "ua" : "x\/y"
    },
    {

    }
  ],
  "sign_ins" : [
    {
      "at" : "2026-01-01T00:00:00Z",
      "ip" : "1.2.3.4"
    }
  ]
})";
    EXPECT_EQ(f.data, expected);
    EXPECT_EQ(f.name, "tavlen-data-2026-03-04.json");
    EXPECT_FALSE(f.unreadKeys);
    // One is the chat that answered 500, the other the entry without an id, which could not be
    // asked for at all.
    EXPECT_EQ(f.unreadChats, 2);
    EXPECT_FALSE(f.data.contains("SECRET"));
    // The chat without an id asks for nothing: never the collection itself.
    QStringList paths;
    for (const RecordedRequest& r : svc.requests()) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_TRUE(r.body.isEmpty());
        paths << QString::fromUtf8(r.path);
    }
    // Sorted because the test fixes which requests are made, not the order in which they arrive.
    paths.sort();
    EXPECT_EQ(paths, QStringList({"/api/account/keys", "/api/account/security", "/api/chats", "/api/chats/a%2Fb",
                                  "/api/chats/c%201%3F", "/api/memory"}));
}

TEST_F(ExportRun, FailedKeysAndEmptyChatRepliesAreNullNotEmpty) {
    serveBasics();
    svc.on("GET", "/api/account/keys", Answer::json(503, QByteArray(R"({"error":"down"})")));
    svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[{"id":"e","title":"Empty"}]})")));
    // A 200 with no body still counts as an unread chat, so the entry keeps its id and title from
    // the list and gets null messages.
    svc.on("GET", "/api/chats/e", Answer::empty(200));
    const ExportFile f = run();
    const QJsonObject o = QJsonDocument::fromJson(f.data).object();
    // Null tells the reader that the keys could not be read; an empty list would claim that the
    // account has none.
    EXPECT_TRUE(o["keys"].isNull());
    EXPECT_TRUE(f.unreadKeys);
    const QJsonObject chat = o["chats"].toArray().at(0).toObject();
    EXPECT_EQ(chat["id"].toString(), "e");
    EXPECT_EQ(chat["title"].toString(), "Empty");
    EXPECT_TRUE(chat["messages"].isNull());
    EXPECT_EQ(f.unreadChats, 1);
}

TEST_F(ExportRun, ASecurityReplyWithoutPartsAndNoChats) {
    svc.on("GET", "/api/account/security", Answer::json(200, QByteArray("{}")));
    svc.on("GET", "/api/memory", Answer::json(200, QByteArray("{}")));
    // A reply that succeeds but whose items are not a list gives an empty list, unlike a failed
    // request, which gives null.
    svc.on("GET", "/api/account/keys", Answer::json(200, QByteArray(R"({"items":"no"})")));
    svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
    const ExportFile f = run();
    EXPECT_EQ(f.data, QByteArray(R"({
  "chats" : [

  ],
  "exported_at" : "2026-03-04T05:06:07Z",
  "keys" : [

  ],
  "memory" : "",
  "profile" : null,
  "sessions" : [

  ],
  "sign_ins" : [

  ]
})"));
    EXPECT_EQ(svc.requests().size(), 4);
}

TEST_F(ExportRun, ANeededPartThatFailsGivesNoFile) {
    for (const char* failing : {"/api/account/security", "/api/memory", "/api/chats"}) {
        // Without this the failing route of the previous pass would still answer, and its requests
        // would be added to the count below.
        svc.clearRoutes();
        svc.clearRequests();
        serveBasics();
        svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[{"id":"c","title":"C"}]})")));
        // Set last so that it replaces the good reply for the same path, including the chat list
        // set just above.
        svc.on("GET", failing, Answer::json(500, QByteArray(R"({"error":"boom","message":"Server is down"})")));
        const auto e = thrown<ServerMessage>(ExportFile::gather(API::shared(), [] { return clock(); }));
        ASSERT_TRUE(e) << failing;
        EXPECT_EQ(e->status, 500);
        // Nothing of the run is left running, and no chat was fetched.
        EXPECT_TRUE(svc.requestsTo("GET", "/api/chats/c").isEmpty()) << failing;
        // All four first requests go out even though one of them fails, so the count is the same
        // whichever part it is.
        EXPECT_EQ(svc.requests().size(), 4) << failing;
    }
}

// Half of a surrogate pair with no other half, as the service may send it,
// goes into the file as the escape it came as, never as "?"; a whole pair is
// written as its character.
TEST_F(ExportRun, KeepsAnUnpairedSurrogateAsItsEscape) {
    serveBasics();
    svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":"a\ud800b"})")));
    svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[{"id":"c","title":"T"}]})")));
    svc.on("GET", "/api/chats/c",
           Answer::json(200, QByteArray(R"({"title":"T\udfff","messages":[{"content":"\ude00\ud83d\ude00\ud83d"}]})")));
    const ExportFile f = run();
    EXPECT_TRUE(f.data.contains(R"("memory" : "a\ud800b")")) << f.data.toStdString();
    EXPECT_TRUE(f.data.contains(R"("title" : "T\udfff")"));
    // The content holds a lone low half, a whole pair, then a lone high half. Only the middle two
    // units may join into a character, so the escapes stay on both sides of it.
    EXPECT_TRUE(f.data.contains(R"("content" : "\ude00)" + QString::fromUtf8("😀").toUtf8() + R"(\ud83d")"));
    // The served data contains no question mark, so one in the file could only be a replaced
    // surrogate.
    EXPECT_FALSE(f.data.contains('?'));
}
