// Ids that come from outside and repeat: each view that keys its items by
// id shows both items (or the one its rules keep), takes a press on the
// second as a press on the second, survives a resize, and never sends a
// request twice or for the wrong item.
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <functional>

#include "agent/picker_list.h"
#include "agent/repo_chip.h"
#include "agent/repo_picker.h"
#include "agent/tool_steps_view.h"
#include "chat/composer.h"
#include "chat/composer_field.h"
#include "chat/message_row.h"
#include "chat/transcript.h"
#include "design/capsule_button.h"
#include "design/icon_button.h"
#include "design/keep_place.h"
#include "design/menu_button.h"
#include "design/menu_row.h"
#include "design/pill.h"
#include "settings/load_failure.h"
#include "engine/chat_session.h"
#include "engine/library.h"
#include "engine/workspace.h"
#include "extensions/card_shell.h"
#include "extensions/connectors_grid.h"
#include "extensions/extensions_page.h"
#include "import/import_support.h"
#include "library/library_page.h"
#include "library/picture_detail.h"
#include "library/picture_grid.h"
#include "service/paths.h"
#include "shell/chats_list.h"
#include "settings/keys_card.h"
#include "settings/provider_row.h"
#include "settings/providers_section.h"
#include "settings/sessions_card.h"
#include "settings/settings_fixture.h"
#include "support/real_input.h"

using namespace tavlen;

namespace {

// Compact output has no line breaks, which event() relies on: it puts the whole object on one data
// line.
QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// One server-sent event. The blank line ends it, so an object {"type":"message_stop"} becomes
// data: {"type":"message_stop"} and an empty line, and several results can be joined into one
// chunk.
QByteArray event(const QJsonObject& o) {
    return "data: " + json(o) + "\n\n";
}
// The two events that close a streamed answer, in their order: the reason first, then the stop.
// The streamed case below uses "tool_use" for rounds that ask for a tool and "end_turn" for the
// last one.
QByteArray stopEvent(const char* reason) {
    return event({{"type", "message_delta"}, {"delta", QJsonObject{{"stop_reason", reason}}}}) +
           event({{"type", "message_stop"}});
}

// A finished call as a stored message holds it. The id is the caller's to repeat; label and output
// are what tell two calls of one id apart.
QJsonObject toolPart(const char* id, const char* label, const char* output) {
    return QJsonObject{{"kind", "tool"},
                       {"call", QJsonObject{{"id", id},
                                            {"name", "read_file"},
                                            {"status", "done"},
                                            {"label", label},
                                            {"output", output}}}};
}

// Adds to the settings fixture the lookups and steps the cases share. They work on the fixture's
// current root, which the test replaces before each case, so no widget pointer may be carried from
// one case to another.
class RepeatedIds : public SettingsFixture {
protected:
    template <class W>
    W* shownWidget() const {
        // The first match in findChildren order, or null when none is shown, which callers assert
        // on. Visibility is judged relative to the root, so copies on hidden pages are passed
        // over.
        for (W* w : root->findChildren<W*>())
            if (w->isVisibleTo(root.get())) return w;
        return nullptr;
    }
    // Opens the stored chat `id` holding `messages`, its rows laid out.
    void openChat(const QString& id, const QJsonArray& messages) {
        // The route has to stand before openChat asks for it.
        svc.on("GET", "/api/chats/" + id.toUtf8(), Answer::json(200, json({{"messages", messages}})));
        store->openChat(id);
        // The wait goes by the number of messages alone, so the conversation open before must not
        // already have as many. A failure here returns from this helper only; the case goes on to
        // its own assertions.
        ASSERT_TRUE(wait([&] { return store->messages().size() == messages.size(); }));
        pump();
        // The transcript, if one is shown, finishes its layout between two rounds of events, so
        // that rects read afterwards are final.
        if (auto* t = shownWidget<Transcript>()) t->settle();
        pump();
    }
    // The window's size changed by a step and back, each laid out.
    void resizeBackAndForth() {
        const QSize was = root->size();
        // From a width of 1180 this goes to 940, then 1300, then 1180 again, with the height kept.
        // Narrower and wider both make the views lay their items out anew, which is where items
        // keyed by one id could collapse into one.
        for (int w : {was.width() - 240, was.width() + 120, was.width()}) {
            root->resize(w, was.height());
            pump();
            if (auto* t = shownWidget<Transcript>()) t->settle();
            pump();
        }
    }
};

// The body is a function of its own, so a failed ASSERT leaves that case alone and the loop goes
// on with the next.
struct Case {
    const char* name;
    std::function<void()> run;
};

}  // namespace

// A table of cases, one for each view or reader that meets repeated ids, run one after another on
// the fixture's store. Most put the repeated data in through a stubbed reply or a file, act on the
// second item through real input, and then count what is left and which requests went out.
TEST_F(RepeatedIds, EveryViewShowsBothItemsOfARepeatedIdAndActsOnTheOnePressed) {
    const Case cases[] = {
        {"an answer's tool steps",
         [&] {
             // Two calls of one id in one answer, as the engine keeps them.
             const QJsonArray messages{
                 QJsonObject{{"id", "u1"}, {"role", "user"}, {"content", "go"}},
                 QJsonObject{{"id", "a1"},
                             {"role", "assistant"},
                             {"content", "read both"},
                             {"status", "done"},
                             {"parts", QJsonArray{toolPart("call_0_0", "a.txt", "one"),
                                                  toolPart("call_0_0", "b.txt", "two")}}},
             };
             openChat("steps", messages);
             Transcript* t = shownWidget<Transcript>();
             ASSERT_TRUE(t);
             ToolStepsView* steps = t->row("a1")->steps();
             ASSERT_TRUE(steps);
             // Both calls came in as call_0_0, yet the view must hand out two different ids, since
             // opening, speaking and hit-testing a step all go by them.
             const QList<QString> shown = steps->shownIds();
             ASSERT_EQ(shown.size(), 2);
             EXPECT_NE(shown[0], shown[1]);
             EXPECT_TRUE(steps->spokenStep(shown[0]).contains("a.txt"));
             EXPECT_TRUE(steps->spokenStep(shown[1]).contains("b.txt"));
             // A click on the second step's line opens the second one only.
             MessageRow* row = t->row("a1");
             // The header's rect is in the coordinates of the steps view, so the place of the
             // steps in the row and of the row in the transcript are added and the scroll taken
             // off. With a row at 300, steps 10 below its top, a scroll of 120 and a header centre
             // at 15, the click lands at 205.
             const QPointF at = QPointF(t->columnLeft() + row->stepsRect().left(),
                                        t->rowTop("a1") + row->stepsRect().top() - t->scrollTop()) +
                                steps->headerRect(shown[1]).center();
             RealInput::click(t->viewport(), at.toPoint());
             t->settle();
             pump();
             // With the open state kept under the shared id, both steps would have opened
             // together.
             EXPECT_FALSE(steps->isOpen(shown[0]));
             EXPECT_TRUE(steps->isOpen(shown[1]));
             resizeBackAndForth();
             // The row and its steps are asked for again, as the pointers from before the resize
             // need not be the current ones.
             ASSERT_TRUE(t->row("a1"));
             EXPECT_EQ(t->row("a1")->steps()->shownIds().size(), 2);
         }},
        {"a stored chat's messages",
         [&] {
             const QJsonArray messages{
                 QJsonObject{{"id", "u1"}, {"role", "user"}, {"content", "first question"}},
                 QJsonObject{{"id", "a1"}, {"role", "assistant"}, {"content", "first answer"}, {"status", "done"}},
                 QJsonObject{{"id", "u1"}, {"role", "user"}, {"content", "second question"}},
                 QJsonObject{{"id", "a1"}, {"role", "assistant"}, {"content", "second answer"}, {"status", "done"}},
             };
             openChat("messages", messages);
             Transcript* t = shownWidget<Transcript>();
             ASSERT_TRUE(t);
             // Each message has a row of its own with its own text.
             QStringList texts;
             // Rows are looked up by the id the store holds, not the one sent. Four different
             // texts come back only if the store gave the second u1 and a1 ids of their own;
             // otherwise the lookup would return one row twice.
             for (const Message& m : store->messages()) {
                 MessageRow* row = t->row(m.id);
                 ASSERT_TRUE(row) << m.text.toStdString();
                 texts << row->message().text;
             }
             EXPECT_EQ(texts.join(" | "), "first question | first answer | second question | second answer");
             resizeBackAndForth();
             // The second question's edit button takes the second question
             // back, and keeps what came before it.
             const QString second = store->messages()[2].id;
             // Stays null when the second question shows no edit button, and the assertion below
             // catches that before a click goes nowhere.
             QRect edit;
             for (const auto& b : t->visibleButtons())
                 if (b.row == second && b.key == "edit") edit = b.rect;
             ASSERT_FALSE(edit.isNull());
             // The pointer is brought over the button and the hover handled before the press, as
             // with a real mouse.
             QTest::mouseMove(t->viewport(), edit.center());
             pump();
             RealInput::click(t->viewport(), edit.center());
             pump();
             EXPECT_EQ(store->draft(), "second question");
             // Of four messages the third and its answer are gone and the first pair stays.
             // Cutting at the first message that came as u1 would have left none.
             ASSERT_EQ(store->messages().size(), 2);
             EXPECT_EQ(store->messages()[1].text, "first answer");
         }},
        {"the chats list",
         [&] {
             // Alpha and Beta share c1 while Gamma has an id of its own, so it shows whether a
             // delete reaches too far.
             svc.on("GET", "/api/chats",
                    Answer::json(200, json({{"items", QJsonArray{QJsonObject{{"id", "c1"}, {"title", "Alpha"}},
                                                                 QJsonObject{{"id", "c1"}, {"title", "Beta"}},
                                                                 QJsonObject{{"id", "c2"}, {"title", "Gamma"}}}}})));
             svc.on("DELETE", "/api/chats/c1", Answer::json(200, "{}"));
             store->setChatsOpen(true);
             // Runs the load to its end before the list is looked at.
             QCoro::waitFor(store->loadChats());
             pump();
             ChatsList* list = shownWidget<ChatsList>();
             ASSERT_TRUE(list);
             ASSERT_EQ(list->rowCount(), 3);
             // A reader meets three chats, each under its own title, each
             // where it stands.
             QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(list);
             ASSERT_TRUE(reader);
             QStringList names;
             // In the accessible tree the rows start at child 1, so row 0 is child 1 and row 2 is
             // child 3.
             for (int i = 1; i <= 3; ++i) {
                 QAccessibleInterface* item = reader->child(i);
                 ASSERT_TRUE(item);
                 names << item->text(QAccessible::Name);
                 // The way back from item to index must agree with the way there. A search by chat
                 // id would find Alpha's index for Beta.
                 EXPECT_EQ(reader->indexOfChild(item), i);
             }
             EXPECT_EQ(names.join(" | "), "Alpha | Beta | Gamma");
             resizeBackAndForth();
             // The second row's delete asks once and takes every row of the id.
             const QPoint row = list->rowRect(1).center().toPoint();
             // Row 1 is Beta. The pointer rests on the row first, and the delete button's rect is
             // asked for after that.
             QTest::mouseMove(list, row);
             pump();
             RealInput::click(list, list->deleteRect(1).center().toPoint());
             // Three rows become one: the service knows a single chat c1, so both rows that stand
             // for it go at once. One DELETE must be enough for that.
             ASSERT_TRUE(wait([&] { return store->chats().size() == 1; }));
             EXPECT_EQ(svc.requestsTo("DELETE", "/api/chats/c1").size(), 1);
             EXPECT_EQ(list->rowTitle(0), "Gamma");
             EXPECT_EQ(reader->child(1)->text(QAccessible::Name), "Gamma");
         }},
        {"the picture library",
         [&] {
             // Written where the library looks for account 42, before use() below points it there.
             const QString dir = Paths::dataDir() + "/library/42";
             QDir().mkpath(dir);
             QJsonArray index;
             // Three pictures with one id and one creation time; the file name and the prompt,
             // which repeats it, are all that differ. Real images are saved so that there are
             // files to delete later.
             for (const char* file : {"one.png", "two.png", "three.png"}) {
                 QImage image(8, 8, QImage::Format_ARGB32);
                 image.fill(Qt::red);
                 ASSERT_TRUE(image.save(dir + "/" + file));
                 index.append(QJsonObject{{"id", "p1"}, {"prompt", file}, {"file", file}, {"createdAt", 1.0}});
             }
             QFile out(dir + "/index.json");
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write(QJsonDocument(index).toJson(QJsonDocument::Compact));
             out.close();
             // Loading runs on after use() returns, so the page is opened once it has ended.
             store->library().use(QString("42"));
             ASSERT_TRUE(wait([&] { return !store->library().loading(); }));
             store->go(Page::library);
             pump();
             auto* page = shownWidget<LibraryPage>();
             ASSERT_TRUE(page);
             ASSERT_EQ(page->grid()->pictures().size(), 3);
             resizeBackAndForth();
             // Reads the library's items anew on each call and joins them in their order, so a
             // check sees both which pictures remain and how they stand.
             const auto files = [&] {
                 QStringList out;
                 for (const Picture& p : store->library().items()) out << p.file;
                 return out.join(" ");
             };
             // Chosen while picking, the second picture goes alone.
             RealInput::click(page->pickPill());
             RealInput::click(page->grid(), page->grid()->cellRect(1).center().toPoint());
             pump();
             // One cell was clicked, so one is counted. A selection kept by id would have taken in
             // all three pictures.
             EXPECT_EQ(page->selectionText(), "Выбрано: 1");
             RealInput::click(page->deleteButton());
             pump();
             EXPECT_EQ(files(), "one.png three.png");
             // Deleted from its own sheet, the last one goes alone too.
             RealInput::click(page->grid(), page->grid()->cellRect(1).center().toPoint());
             pump();
             // Cell 1 is now three.png, as two.png has left the grid, and outside picking the same
             // click opens the picture's sheet.
             ASSERT_TRUE(page->detail());
             RealInput::click(page->detail()->deleteButton());
             pump();
             // The list changes at once, but files and index are handled apart from it; this waits
             // for that work, so the checks on disk below do not run ahead of it.
             store->library().finishDiskWork();
             EXPECT_EQ(files(), "one.png");
             EXPECT_TRUE(QFile::exists(dir + "/one.png"));
             EXPECT_FALSE(QFile::exists(dir + "/two.png"));
             EXPECT_FALSE(QFile::exists(dir + "/three.png"));
             // The index must agree with the folder: one entry for the one file left. Dropping
             // entries by id would have emptied it.
             QFile written(dir + "/index.json");
             ASSERT_TRUE(written.open(QIODevice::ReadOnly));
             EXPECT_EQ(QJsonDocument::fromJson(written.readAll()).array().size(), 1);
         }},
        {"the account's sessions",
         [&] {
             using namespace settings_replies;
             // Two sessions share s2 and differ in their client text alone.
             svc.on("GET", "/api/account/security",
                    Answer::json(200, securityReport({session("s1", "TavlenMac/1.0", true),
                                                      session("s2", "Mozilla/5.0 (iPhone)"),
                                                      session("s2", "Mozilla/5.0 (Linux; Android 14)")})));
             svc.on("DELETE", "/api/account/sessions/s2", Answer::json(200, "{}"));
             store->go(Page::settings, "security");
             pump();
             auto* page = shownWidget<SettingsPage>();
             ASSERT_TRUE(page);
             // The store's report of an earlier case shows until this one's is in.
             SessionsCard* card = nullptr;
             // The card is found again on each try, since it may be replaced while the report
             // loads. Three sessions give two end buttons.
             ASSERT_TRUE(wait([&] {
                 card = find<SessionsCard>();
                 return page->state().sec().has_value() && card && card->endButtons().size() == 2;
             }));
             pump();
             resizeBackAndForth();
             // The keyboard ends the second one: one request, and the focus
             // stays on the second row's button once the list is back.
             card->endButtons()[0]->setFocus(Qt::TabFocusReason);
             // Tab moves from the first end button to the second, so the focus arrives by keyboard
             // and the two rows are shown to be separate stops.
             key(card->endButtons()[0], Qt::Key_Tab);
             ASSERT_EQ(QApplication::focusWidget(), card->endButtons()[1]);
             // The service still lists both, and one more.
             svc.on("GET", "/api/account/security",
                    Answer::json(200, securityReport({session("s1", "TavlenMac/1.0", true),
                                                      session("s2", "Mozilla/5.0 (iPhone)"),
                                                      session("s2", "Mozilla/5.0 (Linux; Android 14)"),
                                                      session("s3", "Mozilla/5.0 (X11; Linux x86_64)")})));
             // From here on the requests are those of the key press. Without this the page's first
             // load would satisfy the wait for a new GET below.
             svc.clearRequests();
             key(card->endButtons()[1], Qt::Key_Space);
             ASSERT_TRUE(wait([&] { return !svc.requestsTo("GET", "/api/account/security").isEmpty() && !card->busy(); }));
             pump();
             EXPECT_EQ(svc.requestsTo("DELETE", "/api/account/sessions/s2").size(), 1);
             // Three buttons prove that the new report is shown, as the old one gave two.
             ASSERT_EQ(card->endButtons().size(), 3);
             // The buttons are read again from the card. Going back to the first row with id s2
             // would put the focus on button 0.
             EXPECT_EQ(QApplication::focusWidget(), card->endButtons()[1]);
         }},
        {"the extensions' records",
         [&] {
             // Two records of one id: the first one is the one kept.
             svc.on("GET", "/api/extensions",
                    Answer::json(200, QByteArray(R"({"items":[
                        {"id":"srv","kind":"connector","enabled":true,"data":{"name":"First server"}},
                        {"id":"srv","kind":"connector","enabled":true,"data":{"name":"Second server"}}]})")));
             store->go(Page::extensions, "connectors");
             QStringList names;
             // The list is cleared on each try, so repeated polls do not add the same card twice.
             // The page or its connectors may not exist yet, which counts as not ready.
             ASSERT_TRUE(wait([&] {
                 names.clear();
                 // The name's ending picks out the two records of this case; other cards on the
                 // page are ignored.
                 if (auto* page = shownWidget<ExtensionsPage>(); page && page->connectors())
                     for (CardShell* card : page->connectors()->findChildren<CardShell*>())
                         if (card->isVisible() && card->accessibleName().endsWith("server")) names << card->accessibleName();
                 return !names.isEmpty();
             }));
             EXPECT_EQ(names.join(" | "), "First server");
             resizeBackAndForth();
         }},
        {"the providers",
         [&] {
             // The ids of the providers repeat, and so does the model id m1 under each; names and
             // addresses differ.
             const QByteArray two = R"({"max":10,"items":[
                 {"id":5,"name":"Alpha","kind":"openai","base":"https://a.example","models":[{"id":"m1","name":"M1"}]},
                 {"id":5,"name":"Beta","kind":"openai","base":"https://b.example","models":[{"id":"m1","name":"M1"}]}]})";
             svc.on("GET", "/api/providers", Answer::json(200, two));
             // Answered although no call is expected: a wrong delete would then be recorded and
             // found by the check at the end.
             svc.on("DELETE", "/api/providers/5", Answer::json(200, QByteArray(R"({"items":[]})")));
             store->go(Page::settings, "providers");
             // Two providers answering to one id would each offer to update
             // and delete the same one: the list is of the wrong shape, told
             // as a failure with a retry, and no row acts on either.
             ProvidersSection* section = nullptr;
             ASSERT_TRUE(wait([&] {
                 section = find<ProvidersSection>();
                 return section && section->failure()->isVisible();
             }));
             resizeBackAndForth();
             // Checked after the resize as well, since laying the section out again must not bring
             // the rejected rows back.
             EXPECT_TRUE(section->rows().isEmpty());
             EXPECT_TRUE(section->failure()->isVisible());
             EXPECT_TRUE(svc.requestsTo("DELETE", "/api/providers/5").isEmpty());
         }},
        {"an imported session",
         [&] {
             // Two calls of one id in one answer; the result goes to the
             // later one, as the reader's rules say.
             QTemporaryDir files;
             // The temporary folder lives as long as this case, which covers the import that reads
             // from it.
             const QString path = files.filePath("s.jsonl");
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // One JSON record to a line, linked by parentUuid: the question, an answer with two
             // calls of toolu_1, one result for that id, and the closing text. A single result for
             // two calls makes it visible which call receives it.
             f.write(R"({"type":"user","uuid":"u1","sessionId":"dup1","timestamp":"2025-03-01T10:00:00Z","message":{"role":"user","content":"read two files"}}
{"parentUuid":"u1","type":"assistant","uuid":"a1","sessionId":"dup1","timestamp":"2025-03-01T10:00:05Z","message":{"role":"assistant","model":"m","content":[{"type":"tool_use","id":"toolu_1","name":"Read","input":{"file_path":"/a.txt"}},{"type":"tool_use","id":"toolu_1","name":"Read","input":{"file_path":"/b.txt"}}]}}
{"parentUuid":"a1","type":"user","uuid":"u2","sessionId":"dup1","timestamp":"2025-03-01T10:00:06Z","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"toolu_1","content":"bee","is_error":false}]}}
{"parentUuid":"u2","type":"assistant","uuid":"a2","sessionId":"dup1","timestamp":"2025-03-01T10:00:07Z","message":{"role":"assistant","model":"m","content":[{"type":"text","text":"done"}]}}
)");
             // Closed before the import, so the whole text is on disk when it is read.
             f.close();
             // The chat's id follows from the session id dup1 in the file, so the route can be set
             // up before the import sends anything.
             const QByteArray chat = "ci" + sessionHash("claude-code:dup1").toUtf8();
             svc.on("PUT", "/api/chats/" + chat, Answer::empty(200));
             svc.clearRequests();
             // The return value counts imported sessions: one file holding one session gives 1.
             ASSERT_EQ(QCoro::waitFor(store->importSessions({QUrl::fromLocalFile(path)})), 1);
             const auto puts = svc.requestsTo("PUT", "/api/chats/" + chat);
             ASSERT_EQ(puts.size(), 1);
             const QJsonArray stored = puts[0].json()["messages"].toArray();
             // Collected over all stored messages in order, so the check does not depend on which
             // message the import puts the calls in.
             QList<QJsonObject> calls;
             for (const QJsonValue& m : stored)
                 for (const QJsonValue& part : m["parts"].toArray())
                     if (part["kind"] == "tool") calls.append(part["call"].toObject());
             ASSERT_EQ(calls.size(), 2);
             // The import stores the repeated id as it came; telling the two apart is left to the
             // view that shows them.
             EXPECT_EQ(calls[0]["id"], calls[1]["id"]);
             // The earlier call must have no output key at all, not merely an empty one.
             EXPECT_FALSE(calls[0].contains("output"));
             EXPECT_EQ(calls[1]["output"].toString(), "bee");
             // Opened as it was stored: two steps, and a resize holds.
             store->newChat();
             // What the import sent is served back as the stored chat, so this also checks that
             // the reader of chats accepts what the importer writes.
             openChat(QString::fromUtf8(chat), stored);
             Transcript* t = shownWidget<Transcript>();
             ASSERT_TRUE(t);
             MessageRow* row = nullptr;
             // Finds the row by its steps, as the ids the import gave to the messages are not
             // assumed.
             for (const Message& m : store->messages())
                 if (!m.steps.isEmpty()) row = t->row(m.id);
             ASSERT_TRUE(row && row->steps());
             const QList<QString> shown = row->steps()->shownIds();
             ASSERT_EQ(shown.size(), 2);
             EXPECT_TRUE(row->steps()->spokenStep(shown[0]).contains("a.txt"));
             EXPECT_TRUE(row->steps()->spokenStep(shown[1]).contains("b.txt"));
             resizeBackAndForth();
         }},
        {"a streamed answer whose rounds share a call id",
         [&] {
             store->newChat();
             Workspace& ws = store->workspace();
             // The repository and its file list are set directly, with no replies stubbed for
             // loading them.
             ws.setRepo(RepoSel{"acme", "site", "main", "main"});
             ws.setPaths({"README.md", "src/app.cpp"});
             // One round of a streamed tool call. The arguments arrive as a piece of JSON text
             // after the block has started, and both rounds use the same call id and index 0, so
             // only args tells them apart.
             const auto round = [](const char* args) {
                 return Answer::stream({event({{"type", "content_block_start"},
                                               {"index", 0},
                                               {"content_block", QJsonObject{{"type", "tool_use"},
                                                                             {"id", "call_0_0"},
                                                                             {"name", "list_files"}}}}),
                                        event({{"type", "content_block_delta"},
                                               {"index", 0},
                                               {"delta", QJsonObject{{"type", "input_json_delta"},
                                                                     {"partial_json", args}}}}),
                                        stopEvent("tool_use")});
             };
             // Answers are taken in turn, one for each POST: a listing of the root, a listing of
             // src, then plain text that ends the turn. The first two each make the session run
             // the tool and ask again.
             svc.queue("POST", "/api/messages",
                       {round(R"({"path":""})"), round(R"({"path":"src"})"),
                        Answer::stream({event({{"type", "content_block_delta"},
                                               {"index", 0},
                                               {"delta", QJsonObject{{"type", "text_delta"}, {"text", "Both."}}}}),
                                        stopEvent("end_turn")})});
             pump();
             Composer* composer = nullptr;
             for (Composer* c : root->findChildren<Composer*>())
                 if (c->isVisible()) composer = c;
             ASSERT_TRUE(composer);
             click(composer->field());
             typeText(composer->field(), "look");
             // The composer gives way to the docked one once it sends: the
             // release goes to whatever has the focus then.
             QPointer<QWidget> field = composer->field();
             // Press and release are sent apart because the press may destroy the field. The
             // guarded pointer is then null, and without a focus widget the release is left out.
             QTest::keyPress(field, Qt::Key_Return);
             pump();
             if (QWidget* now = field ? field.data() : QApplication::focusWidget())
                 QTest::keyRelease(now, Qt::Key_Return);
             pump();
             // The chat gets its id after the send, so the route for saving it can be added no
             // earlier than this.
             ASSERT_TRUE(wait([&] { return store->session().currentId().has_value(); }));
             svc.on("PUT", "/api/chats/" + store->session().currentId()->toUtf8(), Answer::json(200, "{}"));
             ASSERT_TRUE(wait([&] { return !store->running(); }));
             pump();
             Transcript* t = shownWidget<Transcript>();
             ASSERT_TRUE(t);
             t->settle();
             // A copy, so the checks below do not depend on the store's list staying as it is.
             const Message answer = store->messages().last();
             // Both rounds belong to one answer, so its two steps carry the same call id although
             // they came in separate replies.
             ASSERT_EQ(answer.steps.size(), 2);
             MessageRow* row = t->row(answer.id);
             ASSERT_TRUE(row && row->steps());
             EXPECT_EQ(row->steps()->shownIds().size(), 2);
             resizeBackAndForth();
             // Saved once more for the answer, with both calls in it once.
             const QByteArray chatPath = "/api/chats/" + store->session().currentId()->toUtf8();
             // Saving may go on after the answer has ended, and the last PUT is complete once this
             // is over.
             ASSERT_TRUE(wait([&] { return !store->session().saving(*store->session().currentId()); }));
             const auto saves = svc.requestsTo("PUT", chatPath);
             ASSERT_FALSE(saves.isEmpty());
             int calls = 0;
             // The last save alone is counted, since earlier ones may hold the chat before its
             // answer was whole. Two calls mean that neither was lost to the shared id nor written
             // twice.
             for (const QJsonValue& m : saves.last().json()["messages"].toArray())
                 for (const QJsonValue& part : m["parts"].toArray()) calls += part["kind"] == "tool" ? 1 : 0;
             EXPECT_EQ(calls, 2);
         }},
        {"the repositories and their branches",
         [&] {
             store->newChat();
             svc.on("GET", "/api/github/status", Answer::json(200, QByteArray(R"({"connected":true,"login":"ana"})")));
             // The connection is known before the repository is set and the chip looked for.
             QCoro::waitFor(store->workspace().refreshStatus());
             store->workspace().setRepo(RepoSel{"acme", "site", "main", "main"});
             // The two repositories agree in id, owner and name, so the description is the one
             // thing that shows which row is which.
             svc.on("GET",
                    "/api/github/api/user/repos?per_page=100&page=1&sort=updated&affiliation=owner,collaborator,"
                    "organization_member",
                    Answer::json(200, QByteArray(R"([
                        {"id":1,"owner":{"login":"acme"},"name":"site","private":false,"default_branch":"main","description":"First"},
                        {"id":1,"owner":{"login":"acme"},"name":"site","private":false,"default_branch":"main","description":"Second"}])")));
             // The branch name repeats with two different commits; both rows lead to the same
             // tree.
             svc.on("GET", "/api/github/api/repos/acme/site/branches?per_page=100",
                    Answer::json(200, QByteArray(R"([{"name":"dev","commit":{"sha":"1"}},{"name":"dev","commit":{"sha":"2"}}])")));
             svc.on("GET", "/api/github/api/repos/acme/site/git/trees/dev", Answer::json(200, QByteArray(R"({"tree":[]})")));
             pump();
             RepoChip* chip = shownWidget<RepoChip>();
             ASSERT_TRUE(chip);
             click(chip->button());
             MenuRow* other = nullptr;
             for (MenuRow* r : root->findChildren<MenuRow*>())
                 if (r->isVisible() && r->title() == QString::fromUtf8("Другой репозиторий…")) other = r;
             ASSERT_TRUE(other);
             click(other);
             RepoPicker* picker = nullptr;
             // Besides being shown, the picker must have finished loading, or its list could be
             // read while still empty.
             ASSERT_TRUE(wait([&] {
                 picker = shownWidget<RepoPicker>();
                 return picker && !picker->loading() && picker->repoList()->rows().size() == 2;
             }));
             EXPECT_EQ(picker->repoList()->rows()[1].description, "Second");
             resizeBackAndForth();
             // The second one's branches: both listed; the second opens.
             click(picker->repoList(), picker->repoList()->chipRect(1).center().toPoint());
             ASSERT_TRUE(wait([&] { return picker->branchList()->rows().size() == 2; }));
             // Clears what loading the lists asked for, so the count of tree requests below
             // belongs to the choice of the branch.
             svc.clearRequests();
             click(picker->branchList(), picker->branchList()->rowRect(1).center().toPoint());
             // The workspace started on main, so dev can only come from the row just clicked.
             ASSERT_TRUE(wait([&] { return store->workspace().repo() && store->workspace().repo()->branch == "dev"; }));
             pump();
             // One choice loads the tree once, even though two rows carry the name.
             EXPECT_EQ(svc.requestsTo("GET", "/api/github/api/repos/acme/site/git/trees/dev").size(), 1);
         }},
        {"the account's keys",
         [&] {
             // The second and third key share user_id 9 and differ in prefix and balance. The row
             // under test is the third, index 2.
             svc.on("GET", "/api/account/keys", Answer::json(200, QByteArray(R"({"items":[
                 {"user_id":7,"key_prefix":"tv_live_ab12…9f0e","balance":1234,"usable":true,"selected":true},
                 {"user_id":9,"key_prefix":"tv_live_cd34…1a2b","balance":500,"usable":true,"selected":false},
                 {"user_id":9,"key_prefix":"tv_live_ef56…3c4d","balance":70,"usable":true,"selected":false}]})")));
             svc.on("DELETE", "/api/account/keys/9", Answer::json(200, "{}"));
             store->go(Page::settings, QString());
             KeysCard* card = nullptr;
             // The store's list of an earlier case shows until this one's is in.
             ASSERT_TRUE(wait([&] {
                 // The unlink button has to be there too, as the steps below give it the focus.
                 card = find<KeysCard>();
                 return card && card->rowViews().size() == 3 && card->rowViews()[2].unlink;
             }));
             resizeBackAndForth();
             ASSERT_TRUE(card->rowViews()[2].unlink);
             // The keyboard unlinks the second key of the id: one request;
             // the window built anew for the account gives the focus back
             // to that row once the list is in again.
             card->rowViews()[2].reissue->setFocus(Qt::TabFocusReason);
             // Tab leads from reissue to unlink within the third row, so the button gets its focus
             // from the keyboard.
             key(card->rowViews()[2].reissue, Qt::Key_Tab);
             ASSERT_EQ(QApplication::focusWidget(), card->rowViews()[2].unlink);
             svc.clearRequests();
             // Space raises a question, and Return is sent once that question is there. The
             // request clearing above comes first, so the DELETE and the new GET are both counted
             // from here.
             RealInput::key(root.get(), Qt::Key_Space);
             ASSERT_TRUE(wait([&] { return asks() != nullptr; }));
             RealInput::key(root.get(), Qt::Key_Return);
             ASSERT_TRUE(wait([&] { return !svc.requestsTo("DELETE", "/api/account/keys/9").isEmpty(); }));
             // Everything is looked up again, since the window has been rebuilt: three rows, a
             // list asked for anew, and the focus back on an unlink button. The prefix fits the
             // button of any row, so the last check pins it to the third.
             ASSERT_TRUE(wait([&] {
                 card = find<KeysCard>();
                 return card && card->rowViews().size() == 3 && !svc.requestsTo("GET", "/api/account/keys").isEmpty() &&
                        QApplication::focusWidget() && KeepPlace::keyOf(QApplication::focusWidget()).startsWith("unlink");
             }));
             pump();
             EXPECT_EQ(svc.requestsTo("DELETE", "/api/account/keys/9").size(), 1);
             EXPECT_EQ(QApplication::focusWidget(), card->rowViews()[2].unlink);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old window goes first, so none of its widgets are alive when the routes behind them
        // are taken away.
        root.reset();
        svc.clearRoutes();
        // Puts the common replies back after the clearing, before the new window can ask for them.
        // Routes a case adds therefore end with it, while the store and what it has loaded carry
        // over.
        routeAll();
        open(1180);
        // Each case starts from the same page, whatever page the one before it left the store on.
        store->go(Page::code, QString());
        pump();
        c.run();
    }
}
