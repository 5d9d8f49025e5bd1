/*
 * Checks how ChatDocument builds stored chat entries, closes a running answer, prepares entries
 * for saving and turns them back into messages for display. Entries are loose JSON objects, so
 * most tests write them as literals, parse them with obj() and compare the resulting members,
 * including wrong types and members the engine doesn't know. The order follows an entry's life:
 * user entry, saved copy, closed answer, text, display. The last tests cover ids, where RepeatKeys
 * tells entries with equal ids apart. The tests share no state beyond the small builders at the
 * top.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "engine/chat_document.h"
#include "model/graphemes.h"
#include "model/repeat_keys.h"

using namespace tavlen;

namespace {

// A literal that fails to parse gives an empty object without any error, so a typo here shows up
// as missing members in the checks further down.
QJsonObject obj(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

QString b64(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

// Each call makes a fresh UUID, so no test may compare attachments by id. `text` stays unset for
// pictures and PDFs.
Attachment attachment(Attachment::Kind kind, const QString& name, const QByteArray& data, const QString& type,
                      std::optional<QString> text = std::nullopt) {
    return Attachment{QUuid::createUuid(), name, kind, data, type, std::move(text)};
}

}  // namespace

TEST(DocumentUserEntry, MembersFollowTheAttachments) {
    const auto photo = attachment(Attachment::Kind::image, "a.png", "PNG", "image/png");
    const auto pdf = attachment(Attachment::Kind::pdf, "b.pdf", "%PDF", "application/pdf");
    const auto t1 = attachment(Attachment::Kind::text, "x.txt", "one", "text/plain", QString("one"));
    // The optional is set but holds a null string: an empty text file. Its block must still appear
    // in wireContent, with nothing between the fences.
    const auto t2 = attachment(Attachment::Kind::text, "y.md", "", "text/plain", QString());

    // No attachments: exactly the four common members.
    QJsonObject plain = ChatDocument::userEntry("u1", "Hi", 12.5);
    // QJsonObject gives its keys sorted, hence the alphabetical list. Comparing the whole list
    // also proves that no "images", "files" or "wireContent" slipped in.
    EXPECT_EQ(plain.keys(), (QStringList{"content", "createdAt", "id", "role"}));
    EXPECT_EQ(plain["createdAt"].toDouble(), 12.5);

    // Only a picture: empty content, one image, no files, no wireContent.
    QJsonObject onlyPhoto = ChatDocument::userEntry("u2", "", 1, {photo});
    EXPECT_EQ(onlyPhoto["content"].toString(), "");
    EXPECT_FALSE(onlyPhoto.contains("files"));
    EXPECT_FALSE(onlyPhoto.contains("wireContent"));
    ASSERT_EQ(onlyPhoto["images"].toArray().size(), 1);
    EXPECT_EQ(onlyPhoto["images"][0]["dataUrl"].toString(), "data:image/png;base64," + b64("PNG"));

    // Two text files, a photo and a PDF, mixed.
    QJsonObject mixed = ChatDocument::userEntry("u3", "Look", 1, {t1, photo, t2, pdf});
    // Text files are written out after the typed text in attachment order, although the photo
    // stands between them. The photo and the PDF leave no trace in this string.
    EXPECT_EQ(mixed["wireContent"].toString(),
              "Look\n\nAttached file `x.txt`:\n```\none\n```\n\nAttached file `y.md`:\n```\n\n```");
    // "files" names only the text files. The PDF travels with the pictures as a data URL, so
    // "images" has two members and the PDF is the second.
    EXPECT_EQ(mixed["files"].toArray(), (QJsonArray{QJsonObject{{"name", "x.txt"}}, QJsonObject{{"name", "y.md"}}}));
    ASSERT_EQ(mixed["images"].toArray().size(), 2);
    EXPECT_EQ(mixed["images"][1]["dataUrl"].toString(), "data:application/pdf;base64," + b64("%PDF"));

    // The message on screen divides the same attachments differently: the PDF is named after the
    // text files, and only the photo becomes a thumbnail, as raw bytes and not as Base64.
    const Message m = ChatDocument::userMessage("u3", "Look", {t1, photo, t2, pdf});
    EXPECT_EQ(m.files, (QStringList{"x.txt", "y.md", "b.pdf"}));
    EXPECT_EQ(m.thumbs, QList<QByteArray>{"PNG"});
}

TEST(DocumentSave, PicturesMoveIntoFilesOnlyInTheSavedCopy) {
    QList<QJsonObject> raw{
        obj(R"({"id":"1","role":"user","content":"","images":[{"name":"p.png","dataUrl":"data:image/png;base64,AA=="}]})"),
        obj(R"({"id":"2","role":"user","content":"t","files":[{"name":"a.txt"},{"name":"b.txt"}],
               "images":[{"name":"c.jpg","dataUrl":"x"},{"dataUrl":"y"},{"name":"d.pdf"}]})"),
        obj(R"({"id":"3","role":"user","content":"t","images":[],"unknown":{"keep":true}})"),
        obj(R"({"id":"4","role":"user","files":"not a list","images":[{"name":"e.png"}]})"),
    };
    // Kept to prove that forServer() leaves its input alone: the entries in memory must still hold
    // the picture data that the saved copy gives up.
    const QList<QJsonObject> before = raw;
    const QList<QJsonObject> saved = ChatDocument::forServer(raw);
    EXPECT_EQ(raw, before);
    ASSERT_EQ(saved.size(), 4);
    EXPECT_FALSE(saved[0].contains("images"));
    EXPECT_EQ(saved[0]["files"].toArray(), (QJsonArray{QJsonObject{{"name", "p.png"}}}));
    QStringList names;
    // Names already in "files" come first, then those of the pictures. Two files and three
    // pictures give four names, because the picture without a name adds nothing; "d.pdf" counts
    // although it has no data URL.
    for (const QJsonValue& f : saved[1]["files"].toArray()) names << f["name"].toString();
    EXPECT_EQ(names, (QStringList{"a.txt", "b.txt", "c.jpg", "d.pdf"}));
    // An empty "images" list and members of our own are left as they are.
    EXPECT_EQ(saved[2], raw[2]);
    // A "files" member that is no list is replaced by a new list holding just the picture names.
    EXPECT_EQ(saved[3]["files"].toArray(), (QJsonArray{QJsonObject{{"name", "e.png"}}}));
}

TEST(DocumentClose, PartsContentWireAndStatus) {
    // The output is 5000 characters long on purpose, above the 4000 that closing keeps.
    ToolStep done{"t1", "read_file", "{}", ToolStep::Status::done, QString("a.txt"), QString(5000, 'x'), std::nullopt};
    ToolStep running{"t2", "list_files", "", ToolStep::Status::running, std::nullopt, std::nullopt, std::nullopt};
    struct Case {
        const char* what;
        QString answer;
        bool failedMark;
        QList<ToolStep> steps;
        QJsonArray wire;
        // One part for each step, plus one for the text. The text part is left out only when the
        // answer is empty and there are steps: two steps and "Done" give 3, one step and "" give
        // 1, while a plain empty answer still gives 1.
        int parts;
        const char* status;
    } cases[] = {
        {"plain ok", "Hello", false, {}, {}, 1, "done"},
        {"plain failed, empty", "", true, {}, {}, 1, "error"},
        {"agent, steps and text",
         "Done",
         false,
         {done, running},
         QJsonArray{QJsonObject{{"role", "assistant"}}},
         3,
         "done"},
        {"agent, steps, no text", "", false, {done}, {}, 1, "done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject e = ChatDocument::placeholder("a", QString("m1"), 7);
        // Stands for a member close() knows nothing about; it must survive, as "model" and
        // "createdAt" do.
        e.insert("extra", 1);
        ChatDocument::close(e, c.answer, c.failedMark, c.steps, c.wire);
        EXPECT_EQ(e["parts"].toArray().size(), c.parts);
        EXPECT_EQ(e["status"].toString(), c.status);
        EXPECT_EQ(e["content"].toString(), c.answer);
        // An empty wire is not stored as an empty list: the member is absent.
        EXPECT_EQ(e.contains("wire"), !c.wire.isEmpty());
        EXPECT_EQ(e["model"].toString(), "m1");
        EXPECT_EQ(e["createdAt"].toDouble(), 7);
        EXPECT_EQ(e["extra"].toInt(), 1);
        // Steps come before the text, so part 0 is the text only when there were no steps.
        if (c.steps.isEmpty()) {
            EXPECT_EQ(e["parts"][0].toObject(), (QJsonObject{{"kind", "text"}, {"text", c.answer}}));
        } else {
            EXPECT_EQ(e["parts"][0]["kind"].toString(), "tool");
            EXPECT_EQ(Graphemes::count(e["parts"][0]["call"]["output"].toString()), 4000);
        }
    }
    // A running step is stored as failed.
    QJsonObject e = ChatDocument::placeholder("a", std::nullopt, 1);
    // Without a model the member is absent rather than null.
    EXPECT_FALSE(e.contains("model"));
    EXPECT_EQ(e["status"].toString(), QString::fromUtf16(ChatDocument::kRunning));
    ChatDocument::close(e, "", false, {running}, {});
    // The whole object is compared, so it also shows that the step's unset optionals leave no
    // members behind, while the empty "args" string is kept.
    EXPECT_EQ(e["parts"][0]["call"].toObject(),
              (QJsonObject{{"id", "t2"}, {"name", "list_files"}, {"args", ""}, {"status", "error"}}));
}

// A user entry's text is its "content" alone. An assistant's is its text parts joined by a blank
// line, with the tool part skipped, and "content" is the fallback when that join is empty. An
// empty part still counts in the join: "" and "B" give "\n\nB", but a single "" falls back to "C".
// A text that is no string is passed over, as with 5.
TEST(DocumentText, TextOfEntries) {
    struct Case {
        const char* entry;
        const char* text;
    } cases[] = {
        {R"({"role":"user","content":"hi","parts":[{"kind":"text","text":"no"}]})", "hi"},
        {R"({"role":"user","content":["list"]})", ""},
        {R"({"role":"assistant","content":"C","parts":[{"kind":"text","text":"A"},{"kind":"tool"},{"kind":"text","text":"B"}]})",
         "A\n\nB"},
        {R"({"role":"assistant","content":"C","parts":[{"kind":"text","text":""}]})", "C"},
        {R"({"role":"assistant","content":"C","parts":[{"kind":"text","text":""},{"kind":"text","text":"B"}]})",
         "\n\nB"},
        {R"({"role":"assistant","content":"C","parts":[{"kind":"text","text":5}]})", "C"},
        {R"({"role":"assistant","content":7,"parts":"bad"})", ""},
        {R"({"content":"C"})", "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(ChatDocument::text(obj(c.entry)), QString::fromUtf8(c.text));
    }
}

TEST(DocumentDisplay, StoredEntriesBecomeMessages) {
    // Four bytes encode to eight characters ending in "==", so this picture has the full padding
    // the strict check below asks for.
    const QString png = b64("\x89PNG");
    // A user entry keeps its text, is not failed and has no model.
    auto u = ChatDocument::display(
        obj(R"({"id":"1","role":"user","content":"Q","model":"m","status":"error","appImage":"pic"})"));
    ASSERT_TRUE(u);
    EXPECT_EQ(u->role, Message::Role::user);
    EXPECT_EQ(u->text, "Q");
    // The entry does carry "error" and a model; both are ignored because the role is user.
    EXPECT_FALSE(u->failed);
    EXPECT_FALSE(u->model);
    EXPECT_EQ(u->image, QString("pic"));

    // Failure needs an error status, no text and no steps.
    auto f = ChatDocument::display(obj(R"({"id":"2","role":"assistant","content":"","status":"error","model":"m"})"));
    EXPECT_TRUE(f->failed);
    EXPECT_EQ(f->model, QString("m"));
    EXPECT_FALSE(ChatDocument::display(obj(R"({"role":"assistant","content":"x","status":"error"})"))->failed);
    auto withStep = ChatDocument::display(obj(
        R"({"role":"assistant","content":"","status":"error","parts":[{"kind":"tool","call":{"id":"s","name":"n","status":"running"}},{"kind":"tool"},{"kind":"tool","call":{"id":1,"name":"n"}}]})"));
    EXPECT_FALSE(withStep->failed);
    // Of three tool parts one becomes a step: the second has no call, and the id in the third is a
    // number.
    ASSERT_EQ(withStep->steps.size(), 1);
    // Stored as running, shown as failed, since nothing can still be working on a step read from a
    // stored chat.
    EXPECT_EQ(withStep->steps[0].status, ToolStep::Status::error);

    // Never shown as still streaming.
    EXPECT_FALSE(ChatDocument::display(obj(R"({"role":"assistant","status":"streaming"})"))->streaming);
    // Any other role is an assistant; no role is not shown.
    EXPECT_EQ(ChatDocument::display(obj(R"({"role":"system","content":"s"})"))->role, Message::Role::assistant);
    EXPECT_FALSE(ChatDocument::display(obj(R"({"content":"s"})")));
    EXPECT_FALSE(ChatDocument::display(obj(R"({"role":5})")));

    // Pictures: a strict image data URL is a thumbnail, everything else a name.
    const QJsonObject files = obj((R"({"role":"user","files":[{"name":"a.txt"},{"name":"a.txt"},{"name":3}],"images":[)"
                                   R"({"name":"ok.png","dataUrl":"data:image/png;base64,)" +
                                   png +
                                   R"("},)"
                                   R"({"name":"doc.pdf","dataUrl":"data:application/pdf;base64,AAAA"},)"
                                   R"({"name":"nl.png","dataUrl":"data:image/png;base64,AA\nAA"},)"
                                   R"({"name":"nopad.png","dataUrl":"data:image/png;base64,AA"},)"
                                   R"({"name":"a.txt"},{"name":"doc.pdf"}]})")
                                      .toUtf8());
    auto p = ChatDocument::display(files);
    EXPECT_EQ(p->thumbs, QList<QByteArray>{"\x89PNG"});
    // The list in "files" keeps its own duplicate but loses the number 3. Picture names are added
    // only if not listed yet, so the last two pictures, "a.txt" and "doc.pdf", add nothing.
    EXPECT_EQ(p->files, (QStringList{"a.txt", "a.txt", "doc.pdf", "nl.png", "nopad.png"}));

    // Ids: kept, or a new upper-case UUID at every opening.
    auto a = ChatDocument::display(obj(R"({"role":"user"})"));
    auto b = ChatDocument::display(obj(R"({"role":"user"})"));
    EXPECT_NE(a->id, b->id);
    EXPECT_EQ(a->id, a->id.toUpper());
    EXPECT_EQ(a->id.size(), 36);
}

// A member of the wrong type counts as missing and doesn't cost the whole message: with a proper
// role the entry is still shown, just empty.
TEST(DocumentDisplay, MalformedMembersFallBack) {
    const char* entries[] = {
        R"({"role":"assistant","id":null,"parts":null,"files":{},"images":"x","status":1,"model":[],"appImage":{}})",
        R"({"role":"assistant","parts":[1,"x",null,{"kind":"tool","call":"no"},{"kind":"text"}],"images":[1,null]})",
        R"({"role":"user","content":null,"files":[null,1,{"name":null}]})",
    };
    for (const char* e : entries) {
        SCOPED_TRACE(e);
        auto m = ChatDocument::display(obj(e));
        ASSERT_TRUE(m);
        EXPECT_TRUE(m->text.isEmpty());
        EXPECT_TRUE(m->files.isEmpty());
        EXPECT_TRUE(m->steps.isEmpty());
        EXPECT_FALSE(m->image);
    }
}

TEST(DocumentIds, ChatAndEntryIds) {
    const QString id = ChatDocument::newChatId(1765620000123.75);
    // The fraction is cut off, not rounded: 1765620000123.75 gives ...123, where rounding would
    // give ...124.
    EXPECT_TRUE(QRegularExpression("^m1765620000123-[0-9a-f]{6}$").match(id).hasMatch()) << id.toStdString();
    const QString e = ChatDocument::newId();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f-]{36}$").match(e).hasMatch());
    const double now = ChatDocument::nowMs();
    // A lower bound that only milliseconds reach; the same moment in seconds would be about a
    // thousand times smaller.
    EXPECT_GT(now, 1.7e12);
}

// A stored chat may hold one id twice: each message shows under an id of its
// own, none taking another entry's own id, and an entry without a string id
// shows under none.
TEST(DocumentIds, RepeatedEntryIdsShowUnderIdsOfTheirOwn) {
    QList<QJsonObject> raw;
    for (const char* e : {R"({"id":"a","role":"user","content":"1"})", R"({"id":"a","role":"assistant","content":"2"})",
                          R"({"id":"a#1","role":"user","content":"3"})", R"({"id":5,"role":"user","content":"4"})",
                          R"({"id":"a","role":"assistant","content":"5"})"})
        raw << obj(e);
    // The second "a" can't take "a#1", which is the third entry's own id, so it gets "a#2" and the
    // last one "a#3". This needs all own ids known before the first number is given out.
    EXPECT_EQ(ChatDocument::shownIds(raw), (QStringList{"a", "a#2", "a#1", QString(), "a#3"}));
    QStringList ids;
    for (const Message& m : ChatDocument::displayAll(raw)) ids << m.id;
    ASSERT_EQ(ids.size(), 5);
    EXPECT_EQ(ids.first(3), (QStringList{"a", "a#2", "a#1"}));
    EXPECT_EQ(ids[4], "a#3");
    // shownIds() has an empty string for the entry with a numeric id, yet its message still gets
    // an id.
    EXPECT_FALSE(ids[3].isEmpty());
}

// Thousands of entries of one id, with another entry's own id among the keys
// they would take: every entry gets a key of its own, counted on in order.
TEST(DocumentIds, ThousandsOfOneIdShowUnderKeysOfTheirOwn) {
    QStringList ids(5000, QStringLiteral("a"));
    ids[4000] = QStringLiteral("a#7");
    const QStringList keys = RepeatKeys::of(ids);
    ASSERT_EQ(keys.size(), ids.size());
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    // Position 7 would be "a#7", but that belongs to entry 4000, so the count skips to "a#8".
    EXPECT_EQ(keys.first(8), (QStringList{"a", "a#1", "a#2", "a#3", "a#4", "a#5", "a#6", "a#8"}));
    EXPECT_EQ(keys[4000], "a#7");
    // From position 7 on the numbers run one ahead, until entry 4000 uses its own id and takes no
    // number. That evens the count out, so position 4999 ends at "a#4999".
    EXPECT_EQ(keys.last(), "a#4999");
}
