// A list read from the service while the user writes: the double keeps back
// the reply to the list (or to the write that comes first), the user's write
// is made and answered, then the kept reply goes. Whatever the list brings,
// the item ends on what the user chose, in the window and at the service;
// a page left with writes still queued sends them, and the page entered
// again shows what they decided.
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <functional>
#include <string_view>

#include "chat/bottom_composer.h"
#include "chat/chat_view.h"
#include "chat/composer.h"
#include "chat/composer_field.h"
#include "chat/new_chat_screen.h"
#include "chat/transcript.h"
#include "design/btn.h"
#include "design/capsule_button.h"
#include "design/confirm_layer.h"
#include "design/menu_button.h"
#include "design/menu_card.h"
#include "design/menu_layer.h"
#include "design/menu_row.h"
#include "design/pill.h"
#include "design/t_field.h"
#include "design/t_switch.h"
#include "engine/chat_session.h"
#include "engine/open_writes.h"
#include "ext_fixture.h"
#include "extensions/connector_sheet.h"
#include "extensions/connectors_grid.h"
#include "extensions/danger_link.h"
#include "extensions/plugins_grid.h"
#include "extensions/skills_grid.h"
#include "service/cabinet.h"
#include "settings/cache_card.h"
#include "settings/data_card.h"
#include "settings/data_row.h"
#include "settings/delete_account_button.h"
#include "settings/delete_account_card.h"
#include "settings/key_in_use_card.h"
#include "settings/keys_card.h"
#include "settings/limit_card.h"
#include "settings/memory_card.h"
#include "settings/provider_row.h"
#include "settings/providers_section.h"
#include "settings/sessions_card.h"
#include "settings/settings_page.h"
#include "settings/smart_block.h"
#include "shell/account_menu.h"
#include "shell/chats_list.h"
#include "shell/new_chat_button.h"
#include "design/icon_button.h"
#include "shell/top_up_pill.h"
#include "shell/top_up_sheet.h"
#include "design/shell_button.h"
#include "state/deletion_record.h"
#include "state/key_settings_record.h"
#include "state/keys_record.h"
#include "state/memory_record.h"
#include "state/payments_record.h"
#include "state/providers_record.h"
#include "state/security_record.h"
#include "support/dialog_keys.h"

namespace {

// Lets a test choose the order in which the service's replies arrive. A test names a request with
// hold(), makes its choice through the window, then calls release() for the replies in the order
// it wants to try. A name counts for requests that come after it was added. Taking it out does not
// send a reply already kept, so the tests drain those with releaseAnswer() after clearing the set.
class ListReply : public ExtFixture {
protected:
    void SetUp() override {
        ExtFixture::SetUp();
        // The predicate reads the set when it is asked, so a hold set in the middle of a test
        // counts from then on and nothing has to be installed again. The key is the method, a
        // space and the path as pathOnly() gives it, for example "GET /api/extensions"; hold()
        // must build the same text or nothing is kept.
        svc.holdAnswers([this](const RecordedRequest& r) { return held.contains(r.method + ' ' + r.pathOnly()); });
    }

    // From now on the double keeps back its replies to `method` at `path`.
    void hold(const QByteArray& method, const QString& path) { held.insert(method + ' ' + path.toUtf8()); }
    void holdList() { hold("GET", QStringLiteral("/api/extensions")); }
    // Sends the oldest kept reply to `method` at `path` once it waits.
    bool release(const QByteArray& method, const QString& path) {
        // Searched again at each use, because kept replies are numbered by position and one that
        // goes shifts those behind it. The search starts from the front, so two kept replies to
        // the same request leave in the order they came; -1 means that none is kept yet.
        const auto index = [&] {
            for (int i = 0; i < svc.answersKept(); ++i)
                if (svc.keptRequest(i).method == method && svc.keptRequest(i).pathOnly() == path.toUtf8()) return i;
            return -1;
        };
        // The wait lets a test release a reply to a request that has not gone out yet. Two calls
        // in a row for one path thus play a queue: once the first reply has gone, the second call
        // waits for the write that stood behind it to reach the double, and gives false if it does
        // not come in time.
        if (!waitUntil([&] { return index() >= 0; })) return false;
        svc.releaseAnswer(index());
        return true;
    }
    // Waits until the page's store has taken a list it was sent.
    bool releaseList(ExtensionsPage* page) {
        // The spy and the count are both taken before the reply goes, so that a change told at
        // once is not missed. The signal alone would not do, as another change of the store could
        // raise it; the smaller count shows that a kept reply has left as well.
        QSignalSpy told(&page->ext(), &ExtStore::changed);
        const qsizetype kept = svc.answersKept();
        if (!release("GET", QStringLiteral("/api/extensions"))) return false;
        return waitUntil([&] { return told.count() > 0 && svc.answersKept() < kept; });
    }

    // Looked up on each call, as a page left and entered again is a new object and a pointer kept
    // across leave() would dangle. Null while there is no window or no such page in it.
    ExtensionsPage* page() const { return root ? root->findChild<ExtensionsPage*>() : nullptr; }
    // Leaves the Extensions page; true once it has gone.
    bool leave() {
        // A QPointer becomes null when its object is destroyed, and that is what leaving must
        // bring about: the page object gone, not just hidden. With no page open at the start the
        // pointer is null already and the result is true.
        const QPointer<ExtensionsPage> was(page());
        store->go(Page::code);
        settle();
        pump();
        return waitUntil([&] { return was.isNull(); });
    }
    // Enters it again on `tab`; the page, once its list has come.
    ExtensionsPage* enter(const QString& tab) {
        store->go(Page::extensions, tab);
        settle();
        ExtensionsPage* p = page();
        // With the list held, loaded() would not turn true before the caller releases it, so the
        // wait is skipped and the page is handed back without its list. A caller that holds the
        // list releases it itself and then waits for the control it needs.
        if (p && !held.contains("GET /api/extensions")) waitUntil([&] { return p->ext().loaded(); });
        pump();
        return p;
    }

    QSet<QByteArray> held;
};

}  // namespace

TEST_F(ListReply, AnItemWrittenWhileAListIsOnItsWayKeepsTheUsersChoice) {
    const QString skill = QStringLiteral("debugging");
    const QString plugin = QStringLiteral("code-quality");
    // Returns null until the page shows the skill's switch, so a row can wait on it. It is looked
    // up anew each time because rows that leave the page end on another page object with other
    // switches.
    const auto skillSwitch = [&]() -> TSwitch* {
        return page() && page()->skills() ? page()->skills()->toggleOf(skill) : nullptr;
    };
    const auto connectorSwitch = [&]() -> TSwitch* {
        auto* s = sheet<ConnectorSheet>();
        return s ? s->onSwitch() : nullptr;
    };
    // True once the page's store has no write of the item out. After that a row can send the older
    // list and know that it comes last. The page is looked up inside the wait, since a row may
    // have replaced it.
    const auto written = [&](const QString& id) {
        return waitUntil([&] { return page() && !page()->ext().writing(id); });
    };
    // A row's play() makes the choice and lets the replies go; the loop below then compares the
    // page's store, the switch and the service with chosen. The name is printed with a failure
    // through SCOPED_TRACE.
    const struct Row {
        const char* name;
        QString id;
        // The state the user leaves the item in.
        bool chosen;
        // Plays the row through the window, up to the end the row checks.
        std::function<void()> play;
        // A function and not a pointer: it runs after play(), when the switch may belong to a page
        // or sheet built in the meantime.
        std::function<TSwitch*()> control;
    } rows[] = {
        {"a skill switched off while the page's list is on its way", skill, false,
         [&] {
             ASSERT_TRUE(open(1180, "skills") && skillSwitch());
             // The hold starts after the page is open, so its first requests are answered and the
             // load() asked for here is the one kept. That list is read while the skill is on, the
             // click then turns it off, and the late reply still says on: taken as it stands, it
             // would turn the switch back.
             holdList();
             page()->ext().load();
             ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the list was never asked for";
             click(skillSwitch());
             ASSERT_TRUE(written(skill));
             ASSERT_TRUE(releaseList(page()));
         },
         skillSwitch},
        {"the connector sheet's switch turned off while its check's list is on its way", QStringLiteral("web"), false,
         [&] {
             ASSERT_TRUE(open(1180, "connectors") && page()->connectors());
             click(page()->connectors()->card("web"));
             ASSERT_TRUE(waitUntil([&] { return sheet<ConnectorSheet>() != nullptr; }));
             // Held just before the check, so that the one kept reply is the list the check asks
             // for. The connector is on in that list, while its switch is turned off and the write
             // answered before the list comes.
             holdList();
             click(sheet<ConnectorSheet>()->checkButton());
             ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the check asked for no list";
             click(connectorSwitch());
             ASSERT_TRUE(written("web"));
             ASSERT_TRUE(releaseList(page()));
         },
         connectorSwitch},
        {"a skill switched off and on, the page left and entered again before the second write goes", skill, true,
         [&] {
             ASSERT_TRUE(open(1180, "skills") && skillSwitch());
             // With the reply to the first write kept, the second click cannot be sent yet and
             // waits in line. Leaving now takes the page away while one write is out and another
             // is queued, so the queue has to outlive the page.
             hold("PUT", ExtRecord::path(skill));
             click(skillSwitch());
             click(skillSwitch());
             ASSERT_TRUE(leave());
             // The new page's list is read while the service holds "off",
             // the second write waiting behind the first.
             holdList();
             ExtensionsPage* again = enter("skills");
             ASSERT_TRUE(again);
             // The two kept replies are the first PUT and the new page's GET. The second PUT is
             // not among them, as it waits for the answer to the first.
             ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 2; })) << "the new page asked for no list";
             ASSERT_TRUE(release("PUT", ExtRecord::path(skill)));
             ASSERT_TRUE(release("PUT", ExtRecord::path(skill))) << "the second write never went out";
             ASSERT_TRUE(written(skill));
             // The list goes last, after both writes are answered. It was read between them and
             // says off, while the user's last choice and the service say on.
             ASSERT_TRUE(releaseList(again));
             ASSERT_TRUE(waitUntil([&] { return skillSwitch() != nullptr; }));
         },
         skillSwitch},
        {"a skill switched off and on, the page left at once: the second write still goes", skill, true,
         [&] {
             ASSERT_TRUE(open(1180, "skills") && skillSwitch());
             hold("PUT", ExtRecord::path(skill));
             click(skillSwitch());
             click(skillSwitch());
             ASSERT_TRUE(leave());
             ASSERT_TRUE(release("PUT", ExtRecord::path(skill)));
             ASSERT_TRUE(release("PUT", ExtRecord::path(skill))) << "the second write never went out";
             held.clear();
             // The record was on before the row too, so this wait alone would prove little; the
             // second release() above is what shows that the queued write went out. The page
             // entered afterwards reads its list with nothing held and must show the switch on.
             ASSERT_TRUE(waitUntil([&] { return ext->records.value(skill)["enabled"].toBool(); }));
             ASSERT_TRUE(enter("skills"));
             ASSERT_TRUE(waitUntil([&] { return skillSwitch() != nullptr; }));
         },
         skillSwitch},
        {"a plugin switched on, its reply late, one of its skills switched off meanwhile", skill, false,
         [&] {
             ASSERT_TRUE(open(1180) && page()->plugins());
             hold("PUT", ExtRecord::path(plugin));
             click(page()->plugins()->toggleOf(plugin));
             ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the plugin's write never went out";
             // Moves to the skills within the same page, so the plugin's action is still under way
             // in that page's store when the skill is clicked.
             for (Pill* p : page()->pills())
                 if (p->accessibleName() == L("Skills")) click(p);
             ASSERT_TRUE(waitUntil([&] { return skillSwitch() != nullptr; }));
             click(skillSwitch());
             // It moves at once, not when the plugin's action ends.
             pump();
             EXPECT_FALSE(skillSwitch()->isOn()) << "the switch waited for the plugin";
             ASSERT_TRUE(written(skill));
             ASSERT_TRUE(release("PUT", ExtRecord::path(plugin)));
             // The rest of the plugin's skills are switched on.
             ASSERT_TRUE(waitUntil([&] {
                 // "tests" is another skill of the plugin, off when the row starts and not touched
                 // by the user here, so its turning on comes from the writes the plugin's action
                 // makes after its own reply.
                 return ext->records.value("tests")["enabled"].toBool() && !page()->ext().writing("tests");
             })) << "the plugin's skills were not switched";
             // Requests were cleared at the start of the row, so the one PUT is the user's click.
             // A second would mean that the plugin's action wrote the skill after the user's own
             // choice and turned it back on.
             const QList<RecordedRequest> puts = svc.requestsTo("PUT", ExtRecord::path(skill).toUtf8());
             ASSERT_EQ(puts.size(), 1) << "the plugin wrote the skill the user had switched itself";
         },
         skillSwitch},
        {"a plugin switched on, the page left before its reply: its skills are switched too", plugin, true,
         [&] {
             ASSERT_TRUE(open(1180) && page()->plugins());
             hold("PUT", ExtRecord::path(plugin));
             click(page()->plugins()->toggleOf(plugin));
             ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the plugin's write never went out";
             // The plugin's skills are written after its reply, and here the reply comes when the
             // page no longer exists. What sends those writes must therefore not depend on the
             // page.
             ASSERT_TRUE(leave());
             ASSERT_TRUE(release("PUT", ExtRecord::path(plugin)));
             ASSERT_TRUE(waitUntil([&] {
                 // Asks for all the skills the catalogue lists under the plugin. The row starts
                 // with them off, debugging excepted, so a skill left out of the follow-up writes
                 // makes the wait fail.
                 for (const Cabinet::Plugin& p : Cabinet::shared().plugins)
                     if (p.id == plugin)
                         for (const QString& s : p.skills)
                             if (!ext->records.value(s)["enabled"].toBool()) return false;
                 return true;
             })) << "the plugin's skills were not switched";
             ASSERT_TRUE(enter(""));
             ASSERT_TRUE(waitUntil([&] { return page()->plugins() && page()->plugins()->toggleOf(plugin); }));
         },
         [&]() -> TSwitch* { return page() && page()->plugins() ? page()->plugins()->toggleOf(plugin) : nullptr; }},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The state a row starts from: the catalogue's skills off, debugging and the web connector
        // on, no record of the plugin. The single records are set after the loop, because the loop
        // would put debugging off again.
        ext->records.clear();
        for (const Cabinet::Skill& s : Cabinet::shared().skills) ext->records[s.id] = record(s.id, "skill", false);
        ext->records[skill] = record(skill, "skill", true);
        ext->records["web"] = record("web", "connector", true, true, 2);
        held.clear();
        svc.clearRequests();

        row.play();
        // An ASSERT inside play() returns from that lambda alone, so the failure has to be asked
        // for here. The kept replies are sent and the window destroyed before the test returns,
        // because the window works on a store and a double that belong to the fixture.
        if (HasFatalFailure()) {
            held.clear();
            while (svc.answersKept() > 0) svc.releaseAnswer();
            root.reset();
            pump();
            return;
        }
        pump();
        ASSERT_TRUE(page());
        ASSERT_TRUE(page()->ext().item(row.id));
        // The three places are compared apart, so that a failure tells which one disagrees. A
        // switch can still look right over a store that took the late list, and would change the
        // next time it is drawn from it.
        EXPECT_EQ(page()->ext().item(row.id)->enabled, row.chosen) << "the window's store";
        ASSERT_TRUE(row.control());
        EXPECT_EQ(row.control()->isOn(), row.chosen) << "the switch";
        EXPECT_EQ(ext->records.value(row.id)["enabled"].toBool(), row.chosen) << "the service";

        // The set is emptied before the kept replies go: a reply can bring on a new request, and
        // with the names still in place the answer to that one would be kept in turn.
        held.clear();
        while (svc.answersKept() > 0) svc.releaseAnswer();
        root.reset();
        pump();
    }
}

// A connector disconnected while a list read before the deletion is on its
// way stays gone: the list holds it as the service did before.
TEST_F(ListReply, AConnectorDisconnectedWhileTheListIsOnItsWayStaysGone) {
    ext->records["web"] = record("web", "connector", true, true, 2);
    ASSERT_TRUE(open(1180, "connectors") && page()->connectors());
    // Set after the page is open, so the list kept is the one load() asks for now, with web still
    // in it.
    holdList();
    page()->ext().load();
    ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the list was never asked for";
    click(page()->connectors()->card("web"));
    // The sheet appears some time after the click on the card. The wait asks for its button as
    // well, so that the click below has a target.
    ASSERT_TRUE(waitUntil([&] { return sheet<ConnectorSheet>() && sheet<ConnectorSheet>()->disconnectButton(); }));
    click(sheet<ConnectorSheet>()->disconnectButton());
    // Both halves matter: the record is gone at the service and the page's store has finished the
    // write. A list let go earlier would come during the deletion and not after it, which is
    // another case.
    ASSERT_TRUE(waitUntil([&] { return !ext->records.contains("web") && !page()->ext().writing("web"); }));
    ASSERT_TRUE(releaseList(page()));
    pump();
    // The page's list and the one reached from the app's store are asked separately, so that a
    // connector put back in either is noticed.
    EXPECT_FALSE(page()->ext().item("web")) << "the window's store";
    EXPECT_FALSE(store->extensions().item("web")) << "the store";
    EXPECT_FALSE(ext->records.contains("web")) << "the service";
    held.clear();
    while (svc.answersKept() > 0) svc.releaseAnswer();
}

// The chats list reloaded as the window becomes active, a chat renamed while
// the list is on its way, or renamed twice with the second rename waiting
// for the first as the list is read: the chat keeps the title the user gave
// last, which the service holds.
TEST_F(ListReply, AChatRenamedWhileTheChatsListIsOnItsWayKeepsItsNewTitle) {
    // The passes differ in when "New" is sent. In the first it goes out while the list is on its
    // way; in the second "First" is out and "New" waits behind it as the list is read. In both,
    // the list is read before "New" reaches the service and so carries an older title.
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "a rename waiting as the list is read" : "a rename made after the list was read");
        // The title the service has. The PATCH handler replaces it and the GET handler puts it
        // into the list, so a list shows the title of the moment it was made.
        QString holds = QStringLiteral("Old");
        svc.on("GET", "/api/chats", [&](const RecordedRequest&) {
            return Answer::json(
                200, QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "a"}, {"title", holds}, {"updatedAt", 1}}}}});
        });
        svc.on("PATCH", "/api/chats/a", [&](const RecordedRequest& r) {
            holds = r.json()["title"].toString();
            return Answer::json(200, QJsonObject{});
        });
        held.clear();
        // The store lives through both passes, so its list is emptied and loaded again. This load
        // can be awaited because nothing is held yet, and it leaves the store on "Old".
        store->setChats({});
        QCoro::waitFor(store->loadChats());
        ASSERT_EQ(store->chats().size(), 1);
        ASSERT_EQ(store->chats()[0].title, "Old");
        svc.clearRequests();

        // "First" is kept back before "New" is asked for, so "New" cannot go out yet. The one kept
        // reply shows that "First" has reached the double.
        if (queued) {
            hold("PATCH", QStringLiteral("/api/chats/a"));
            store->rename("a", "First");
            ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the rename never went out";
            store->rename("a", "New");
        }
        hold("GET", QStringLiteral("/api/chats"));
        QSignalSpy told(store.get(), &Store::chatsChanged);
        // Not awaited, as its reply is kept and the wait would not end. The check after it makes
        // sure the request has arrived at the double, so that the list is read before the rename
        // that follows.
        store->loadChats();
        ASSERT_TRUE(waitUntil([&] { return !svc.requestsTo("GET", "/api/chats").isEmpty(); }));
        if (queued) {
            ASSERT_TRUE(release("PATCH", QStringLiteral("/api/chats/a")));
            ASSERT_TRUE(release("PATCH", QStringLiteral("/api/chats/a"))) << "the second rename never went out";
        } else {
            store->rename("a", "New");
        }
        // The list is let go after the service has "New", so that the older title is the last
        // thing to arrive. That is the order in which a list taken as it stands would undo the
        // rename.
        ASSERT_TRUE(waitUntil([&] { return holds == "New"; })) << "the rename never reached the service";
        pump();
        // The renames can raise chatsChanged too, so what was counted until now is dropped and the
        // next signal is taken as the arrival of the list.
        told.clear();
        ASSERT_TRUE(release("GET", QStringLiteral("/api/chats")));
        ASSERT_TRUE(waitUntil([&] { return told.count() > 0; })) << "the list never came";
        pump();
        ASSERT_EQ(store->chats().size(), 1);
        EXPECT_EQ(store->chats()[0].title, "New") << "the window";
        EXPECT_EQ(holds, "New") << "the service";
        // The store must also stop treating the chat as being renamed, now that the replies to the
        // renames and the list are in.
        EXPECT_TRUE(waitUntil([&] { return !store->renaming("a"); }));
        held.clear();
    }
}

TEST_F(ListReply, AChatDeletedWhileTheChatsListIsOnItsWayStaysGone) {
    // Stands for the chat at the service. While it is true the list has "a" before "b"; the DELETE
    // handler clears it. A list asked for before the deletion therefore has two chats and one
    // asked for later has one.
    bool exists = true;
    svc.on("GET", "/api/chats", [&](const RecordedRequest&) {
        QJsonArray items{QJsonObject{{"id", "b"}, {"title", "Other"}, {"updatedAt", 1}}};
        if (exists) items.prepend(QJsonObject{{"id", "a"}, {"title", "Gone"}, {"updatedAt", 2}});
        return Answer::json(200, QJsonObject{{"items", items}});
    });
    svc.on("DELETE", "/api/chats/a", [&](const RecordedRequest&) {
        exists = false;
        return Answer::json(200, QJsonObject{});
    });
    store->setChats({});
    QCoro::waitFor(store->loadChats());
    ASSERT_EQ(store->chats().size(), 2);

    hold("GET", QStringLiteral("/api/chats"));
    QSignalSpy told(store.get(), &Store::chatsChanged);
    store->loadChats();
    ASSERT_TRUE(waitUntil([&] { return !svc.requestsTo("GET", "/api/chats").isEmpty(); }));
    // The DELETE is not held, so the deletion runs to its end while the list, which still has the
    // chat, waits at the double.
    store->deleteChat("a");
    ASSERT_TRUE(waitUntil([&] { return store->chats().size() == 1; })) << "the deletion never ended";
    ASSERT_FALSE(exists);
    // The deletion changes the list as well, and its signal is dropped here so that the wait below
    // stands for the late list. Without this the size could be checked before that list had been
    // taken in, and the check would pass for nothing.
    told.clear();
    ASSERT_TRUE(release("GET", QStringLiteral("/api/chats")));
    ASSERT_TRUE(waitUntil([&] { return told.count() > 0; })) << "the list never came";
    pump();
    ASSERT_EQ(store->chats().size(), 1) << "a list read before the deletion brought the chat back";
    EXPECT_EQ(store->chats()[0].id, "b");
    held.clear();
}

// The settings page's reads and the writes that change what they return:
// the key's settings (its cache mode, its daily limit) and its own
// providers. Each row holds the read, makes the write through the window and
// lets it be answered, then releases the read; the window, the store and
// the service end on the user's choice.
TEST_F(ListReply, SettingsPairs) {
    // What the service holds.
    QString mode;
    // Empty means no limit. The GET handler writes that as a JSON null, so the field is in the
    // reply in either case.
    std::optional<qint64> limit;
    QJsonArray providers;
    svc.on("GET", "/api/settings", [&](const RecordedRequest&) {
        QJsonObject o{{"cache_mode", mode}, {"spent_24h", 1000}};
        o.insert("daily_limit", limit ? QJsonValue(*limit) : QJsonValue());
        return Answer::json(200, o);
    });
    // Takes the two settings apart by the fields present, since a save of one must not reset the
    // other. For the limit, null clears it and a number sets it: a body with "daily_limit" 1500000
    // leaves 1500000 and gets it back in the reply, while null gets a reply without the field.
    svc.on("POST", "/api/settings", [&](const RecordedRequest& r) {
        const QJsonObject b = r.json();
        if (b.contains("cache_mode")) mode = b["cache_mode"].toString();
        QJsonObject reply;
        if (b.contains("daily_limit")) {
            limit = b["daily_limit"].isNull() ? std::nullopt : std::optional<qint64>(b["daily_limit"].toInteger());
            if (limit) reply.insert("daily_limit", *limit);
        }
        return Answer::json(200, reply);
    });
    const auto provider = [](int id, const QString& name, bool smartOn) {
        return QJsonObject{{"id", id},
                           {"name", name},
                           {"kind", "openai"},
                           {"base", "https://llm.example/v1"},
                           {"key_hint", "…1234"},
                           {"models", QJsonArray{QJsonObject{{"name", "m-a"}, {"id", "my-1/m-a"}}}},
                           {"smart", QJsonObject{{"on", smartOn}, {"auto_id", "my-1/auto"}}}};
    };
    svc.on("GET", "/api/providers", [&](const RecordedRequest&) {
        return Answer::json(200, QJsonObject{{"items", providers}, {"max", 10}});
    });
    svc.on("POST", "/api/providers", [&](const RecordedRequest& r) {
        // The id comes from the size of the list before the append, so the first provider added to
        // an empty list gets 100 and does not clash with the provider of id 1 that a row may start
        // with.
        const int id = 100 + int(providers.size());
        providers.append(provider(id, r.json()["name"].toString(), false));
        return Answer::json(200, QJsonObject{{"id", id}, {"items", providers}});
    });
    // The route is fixed to provider 1 and the handler changes the first element. The two agree
    // because the row that uses it starts with that one provider. The object read from a
    // QJsonArray is a copy, so it is changed and then put back.
    svc.on("PUT", "/api/providers/1/smart", [&](const RecordedRequest& r) {
        QJsonObject p = providers[0].toObject();
        p["smart"] = QJsonObject{{"on", r.json()["on"].toBool()}, {"auto_id", "my-1/auto"}};
        providers[0] = p;
        return Answer::json(200, QJsonObject{{"items", providers}});
    });
    svc.on("GET", "/api/models", Answer::json(200, QByteArray(R"({"items":[]})")));
    // The account's keys and the browsers signed in to it, for an account
    // with a sign-in profile; a key action restarts the window, which reads
    // the account again.
    QJsonArray keys;
    QJsonArray sessions;
    // The id is also written into the prefix, 7 giving "tv_live_7…", and keysAre() reads it back
    // from the names of the buttons in the rows. A change of the prefix here needs the same change
    // in the pattern there.
    const auto keyOf = [](int id, bool selected) {
        return QJsonObject{{"user_id", id},
                           {"key_prefix", QStringLiteral("tv_live_%1…").arg(id)},
                           {"balance", 100 * id},
                           {"usable", true},
                           {"selected", selected}};
    };
    // Zero when no key is selected. No key here has that id, so a lost selection fails the
    // comparison in keysAre().
    const auto selectedKey = [&] {
        for (const QJsonValue& k : keys)
            if (k.toObject()["selected"].toBool()) return k.toObject()["user_id"].toInt();
        return 0;
    };
    double balance = 0;
    svc.on("GET", "/api/account", [&](const RecordedRequest&) {
        return Answer::json(200, QJsonObject{{"id", selectedKey()},
                                             {"balance", balance},
                                             {"key_prefix", "tv_live_ab12"},
                                             {"profile", QJsonObject{{"provider", "github"}, {"name", "Anna"}}}});
    });
    svc.on("GET", "/api/account/keys", [&](const RecordedRequest&) {
        return Answer::json(200, QJsonObject{{"items", keys}});
    });
    svc.on("POST", "/api/account/keys", [&](const RecordedRequest&) {
        keys.append(keyOf(11, false));
        return Answer::json(200, QJsonObject{});
    });
    svc.on("DELETE", "/api/account/keys/9", [&](const RecordedRequest&) {
        // After a removal the next element moves into the same place, so the index steps back to
        // look at it. With keys 7 and 9, removing at 1 sets i to 0 and the loop goes on at 1,
        // which is now the end.
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (keys[i].toObject()["user_id"].toInt() == 9) keys.removeAt(i--);
        return Answer::json(200, QJsonObject{});
    });
    // Writes the mark on all the keys, so choosing one also takes it from the one before: choosing
    // 9 turns 7 selected and 9 not into 7 not and 9 selected.
    svc.on("POST", "/api/account/keys/select", [&](const RecordedRequest& r) {
        const int chosen = r.json()["user_id"].toInt();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            QJsonObject k = keys[i].toObject();
            k["selected"] = k["user_id"].toInt() == chosen;
            keys[i] = k;
        }
        return Answer::json(200, QJsonObject{});
    });
    svc.on("GET", "/api/account/security", [&](const RecordedRequest&) {
        return Answer::json(200, QJsonObject{{"profile", QJsonObject{{"provider", "github"}, {"name", "Anna"}}},
                                             {"sessions", sessions},
                                             {"logins", QJsonArray{}},
                                             {"legacy", false}});
    });
    svc.on("DELETE", "/api/account/sessions/s2", [&](const RecordedRequest&) {
        for (qsizetype i = 0; i < sessions.size(); ++i)
            if (sessions[i].toObject()["id"].toString() == "s2") sessions.removeAt(i--);
        return Answer::json(200, QJsonObject{});
    });
    svc.on("POST", "/api/account/sessions/end-others", [&](const RecordedRequest&) {
        // With s1 current, s2 goes at index 1 and the index steps back; s3 is then at 1 and goes
        // too, so s1 is left. Without the step back s3 would be passed over.
        for (qsizetype i = 0; i < sessions.size(); ++i)
            if (!sessions[i].toObject()["current"].toBool()) sessions.removeAt(i--);
        return Answer::json(200, QJsonObject{});
    });
    svc.on("GET", "/api/payments", Answer::json(200, QByteArray(R"({"received":0,"spent":0,"requests":0,"balance":0,"items":[]})")));
    svc.on("POST", "/api/redeem", [&](const RecordedRequest&) {
        // Added when the request is handled, so an account reply made before it says 100 and one
        // made after it says 5100. The row on the top-up key depends on that difference.
        balance += 5000;
        return Answer::json(200, QJsonObject{{"redeemed", 5000}});
    });
    svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));

    // The cards are looked up at each use and may be null. A tab switch or a page entered again
    // can build them anew, and a row that kept a pointer would then hold a card that is gone.
    const auto settingsPage = [&]() -> SettingsPage* { return root ? root->findChild<SettingsPage*>() : nullptr; };
    const auto cacheCard = [&]() -> CacheCard* { return root ? root->findChild<CacheCard*>() : nullptr; };
    const auto limitCard = [&]() -> LimitCard* { return root ? root->findChild<LimitCard*>() : nullptr; };
    const auto section = [&]() -> ProvidersSection* { return root ? root->findChild<ProvidersSection*>() : nullptr; };
    const auto keysCard = [&]() -> KeysCard* { return root ? root->findChild<KeysCard*>() : nullptr; };
    const auto sessionsCard = [&]() -> SessionsCard* { return root ? root->findChild<SessionsCard*>() : nullptr; };
    // The window on the settings page's tab `sub`, with an account of key 7
    // (signed in through a sign-in profile when `profile`).
    const auto openSettings = [&](const QString& sub, bool profile) {
        // The account is put into the store by hand and the phase set to signed in before the
        // window is made, so the window opens on it and no sign-in has to be played. The id 7 is
        // that of the key the rows start with as selected.
        Account a;
        a.key_prefix = QStringLiteral("tv_live_ab12");
        a.id = 7;
        if (profile) {
            Profile p;
            p.email = QStringLiteral("anna@example.com");
            a.profile = p;
        }
        store->setAccount(a);
        store->setPhase(Store::Phase::signedIn);
        root = std::make_unique<AppRoot>(*store);
        root->resize(1180, 1400);
        root->show();
        QApplication::setActiveWindow(root.get());
        store->go(Page::settings, sub);
        settle();
        pump();
        return settingsPage() != nullptr;
    };
    const auto tab = [&](const QString& id) {
        SettingsPage* page = settingsPage();
        ASSERT_TRUE(page);
        // The pills are taken to stand in the order of tabs(), so the position of the id picks the
        // pill. The empty id is a tab of its own, and tab(QString()) goes to it.
        const int i = int(page->tabs().indexOf(id));
        ASSERT_GE(i, 0);
        click(page->tabPills().value(i));
        ASSERT_TRUE(waitUntil([&] { return store->subPage() == id; }));
        pump();
    };
    // Counts the requests since they were last cleared. A row takes the number before it acts and
    // waits for it to grow, because the same path may have been read already when the window
    // opened.
    const auto gets = [&](const char* path) { return svc.requestsTo("GET", path).size(); };
    // Sends every kept reply to GET `path`, oldest first, and waits until
    // the newest has been taken (an older one is stale once a newer is asked).
    const auto releaseReads = [&](const QString& path) {
        // The name is taken out first, so a read that a released reply brings on is answered and
        // not kept. The number of kept replies then falls with each release and the loop below
        // comes to its end.
        held.remove("GET " + path.toUtf8());
        const auto kept = [&] {
            QList<int> at;
            for (int i = 0; i < svc.answersKept(); ++i)
                if (svc.keptRequest(i).method == "GET" && svc.keptRequest(i).pathOnly() == path.toUtf8()) at << i;
            return at;
        };
        while (kept().size() > 1) svc.releaseAnswer(kept().first());
        // Nothing kept means nothing to wait for. Without the return, first() would be called on
        // an empty list below.
        if (kept().isEmpty()) return;
        // The path is a parameter and each record tells of its own reads, so all four are watched
        // and a signal from one of them is enough. The spies are made after the older replies have
        // been sent and before the newest goes.
        QSignalSpy told(&store->keySettings(), &KeySettingsRecord::changed);
        QSignalSpy listed(&store->providers(), &ProvidersRecord::changed);
        QSignalSpy keysListed(&store->keys(), &KeysRecord::changed);
        QSignalSpy reported(&store->security(), &SecurityRecord::changed);
        svc.releaseAnswer(kept().first());
        EXPECT_TRUE(waitUntil([&] {
            return told.count() > 0 || listed.count() > 0 || keysListed.count() > 0 || reported.count() > 0;
        })) << "the read never came";
        pump();
    };
    const auto shownMode = [&]() -> QString {
        CacheCard* card = cacheCard();
        if (!card) return {};
        // Relies on pills() and modes() having the same order. An empty result stands for no card
        // or no active pill, and fails a comparison with a mode's id.
        for (int i = 0; i < CacheCard::modes().size(); ++i)
            if (card->pills()[i]->active()) return CacheCard::modes()[i].id;
        return {};
    };
    // Taps «Всегда», its reply held, then «Выключено», which waits behind it.
    const auto alwaysThenOff = [&] {
        ASSERT_TRUE(waitUntil([&] { return cacheCard() && cacheCard()->pills()[1]->isVisible(); }));
        // Held from just before the first tap, so the reply to «Всегда» is the one kept. The
        // second tap sends nothing yet; its write goes out, and is answered, in
        // cacheWritesAnswered().
        hold("POST", QStringLiteral("/api/settings"));
        click(cacheCard()->pills()[1]);
        ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "«Всегда» never went out";
        click(cacheCard()->pills()[2]);
    };
    // Lets both writes of the cache mode go and be answered.
    const auto cacheWritesAnswered = [&] {
        // Two replies are released one after the other, and the second call waits until the first
        // reply has let «Выключено» go out. The hold stays until both have gone; the wait at the
        // end makes sure the store has no write of the mode out when the older read is released.
        ASSERT_TRUE(release("POST", QStringLiteral("/api/settings")));
        ASSERT_TRUE(release("POST", QStringLiteral("/api/settings"))) << "«Выключено» never went out";
        held.remove("POST /api/settings");
        ASSERT_TRUE(waitUntil([&] { return !store->cacheModes().sending(); }));
    };

    // The cache mode the user chose last, everywhere.
    const auto offEverywhere = [&] {
        EXPECT_EQ(shownMode(), "off") << "the window";
        ASSERT_TRUE(store->keySettings().settings());
        EXPECT_EQ(store->keySettings().settings()->cacheMode, "off") << "the store";
        EXPECT_EQ(mode, "off") << "the service";
    };

    // The keys card with the list in, and no action or read of it out.
    const auto keysShown = [&] {
        return waitUntil([&] {
            pump();
            return keysCard() && keysCard()->keys() && !keysCard()->busy() && !store->keys().loading();
        });
    };
    // Leaves the tab and comes back with the list's read held: the card
    // built again asks for it.
    const auto keysReadHeld = [&] {
        // Starts from a card with no read under way, so that the request counted below is the one
        // brought on by coming back to the tab.
        ASSERT_TRUE(keysShown());
        hold("GET", QStringLiteral("/api/account/keys"));
        const qsizetype before = gets("/api/account/keys");
        tab(QStringLiteral("security"));
        tab(QString());
        ASSERT_TRUE(waitUntil([&] { return gets("/api/account/keys") > before; })) << "no read was asked for";
        // The two rows are keys 7 and 9, from the list the store took earlier. The rows of the
        // table click on them while the new read is still kept.
        ASSERT_TRUE(waitUntil([&] {
            pump();
            return keysCard() && keysCard()->keys() && keysCard()->rowViews().size() == 2;
        })) << "the list the store holds is not shown while it is read again";
    };
    // Waits until the key action has ended and the restart read the list
    // again (held too), then lets every read go.
    const auto keyActionAnswered = [&] {
        // The two kept reads are the one from coming back to the tab and the one the restart asks
        // for after the action. The first was read before the action and lacks its result;
        // releaseReads() sends it ahead of the newer one, which must decide.
        ASSERT_TRUE(waitUntil([&] {
            pump();
            return !store->keys().busy() && svc.answersKept() >= 2;
        })) << "the action never ended";
        releaseReads(QStringLiteral("/api/account/keys"));
        ASSERT_TRUE(keysShown());
    };
    // The keys, everywhere: the window's rows, the store's list, the service's.
    const auto keysAre = [&](const QList<int>& ids, int selected) {
        // Here held is a local list of key ids and hides the fixture's set of the same name. The
        // lists are compared in order, so the same ids in another order fail.
        QList<int> shown, filed, held;
        ASSERT_TRUE(keysCard() && keysCard()->keys());
        static const QRegularExpression prefix(QStringLiteral("tv_live_(\\d+)"));
        // Takes the id out of the button's name: "tv_live_9…" gives 9. A row without a reissue
        // button is left out and makes the list shorter, which the comparison shows.
        for (const KeysCard::RowView& v : keysCard()->rowViews())
            if (v.reissue) shown << prefix.match(v.reissue->accessibleName()).captured(1).toInt();
        for (const J& k : *store->keys().keys()) filed << int(k["user_id"].num().value_or(0));
        for (const QJsonValue& k : keys) held << k.toObject()["user_id"].toInt();
        EXPECT_EQ(shown, ids) << "the window";
        EXPECT_EQ(filed, ids) << "the store";
        EXPECT_EQ(held, ids) << "the service";
        // The place of the selected id in the expected list is also its row in the window, which
        // holds when the comparison above did. That comparison does not stop the lambda, so the
        // bounds are asserted before the row is read.
        const int at = int(ids.indexOf(selected));
        ASSERT_GE(at, 0);
        ASSERT_LT(at, keysCard()->rowViews().size());
        EXPECT_TRUE(keysCard()->rowViews()[at].inUse) << "the window: the key in use";
        EXPECT_EQ(selectedKey(), selected) << "the service: the key in use";
    };
    // The security tab with the report in and no write of the sessions out;
    // then the report's read held, and the tab left and entered again.
    qsizetype reportsAsked = 0;
    const auto reportReadHeld = [&] {
        ASSERT_TRUE(waitUntil([&] {
            pump();
            return sessionsCard() && sessionsCard()->rowWidgets().size() == 3 && !store->security().loading();
        }));
        hold("GET", QStringLiteral("/api/account/security"));
        // The two tab changes ask for the report once each, so the count must pass before + 1.
        // Stopping at the first would let the second read arrive later and be taken for the one
        // that follows the write.
        const qsizetype before = gets("/api/account/security");
        tab(QString());
        tab(QStringLiteral("security"));
        // Each tab asks for the report once the key's settings are in.
        ASSERT_TRUE(waitUntil([&] { return gets("/api/account/security") > before + 1; })) << "no read was asked for";
        ASSERT_TRUE(waitUntil([&] {
            pump();
            return sessionsCard() && sessionsCard()->rowWidgets().size() == 3;
        })) << "the report the store holds is not shown while it is read again";
        reportsAsked = gets("/api/account/security");
    };
    // Waits until the write has ended and the report was asked for again
    // (held too), then lets every read go.
    const auto sessionWriteAnswered = [&] {
        // reportsAsked was noted after both of those reads, so a higher count is the read that
        // follows the write. Its reply has the sessions that are left, while the ones kept before
        // it still have all three.
        ASSERT_TRUE(waitUntil([&] {
            pump();
            return gets("/api/account/security") > reportsAsked;
        })) << "the report was not read again";
        releaseReads(QStringLiteral("/api/account/security"));
        ASSERT_TRUE(waitUntil([&] {
            pump();
            return !store->security().busy();
        }));
    };
    // The sessions, everywhere.
    const auto sessionsAre = [&](const QStringList& ids) {
        ASSERT_TRUE(sessionsCard());
        // The window is compared by the number of rows alone; which sessions are left is read by
        // id from the store and from the service.
        EXPECT_EQ(sessionsCard()->rowWidgets().size(), ids.size()) << "the window";
        QStringList filed, held;
        ASSERT_TRUE(store->security().report());
        for (const J& v : (*store->security().report())["sessions"].array()) filed << v["id"].str().value_or("");
        for (const QJsonValue& v : sessions) held << v.toObject()["id"].toString();
        EXPECT_EQ(filed, ids) << "the store";
        EXPECT_EQ(held, ids) << "the service";
    };

    // A row opens on its tab with the state the loop sets, play() makes the choice around a held
    // read, and check() compares the window, the store and the service. profile comes last with a
    // default, so rows that need no sign-in profile leave it out.
    const struct Row {
        const char* name;
        QString tab;
        std::function<void()> play;
        // The window, the store and the service, each on the user's choice.
        std::function<void()> check;
        // The account signed in through a sign-in profile: its keys and its
        // security report are shown.
        bool profile = false;
    } rows[] = {
        {"the cache mode tapped twice, a settings tab switched while the first write is out", QString(),
         [&] {
             // The read is asked for with «Всегда» out and «Выключено» still waiting, so its reply
             // was made before the service heard of the last choice. It is released after both
             // writes have been answered and must not bring the older mode back.
             alwaysThenOff();
             hold("GET", QStringLiteral("/api/settings"));
             const qsizetype before = gets("/api/settings");
             tab(QStringLiteral("security"));
             tab(QString());
             ASSERT_TRUE(waitUntil([&] { return gets("/api/settings") > before; })) << "no read was asked for";
             cacheWritesAnswered();
             releaseReads(QStringLiteral("/api/settings"));
         },
         offEverywhere},
        {"the cache mode tapped twice, the settings page entered again while the first write is out", QString(),
         [&] {
             alwaysThenOff();
             // Leaves the settings page altogether, so the read comes from a page entered again
             // and not from a tab. The write that waits has to be carried on while no settings
             // page is there.
             store->go(Page::code);
             pump();
             hold("GET", QStringLiteral("/api/settings"));
             const qsizetype before = gets("/api/settings");
             store->go(Page::settings, QString());
             pump();
             ASSERT_TRUE(waitUntil([&] { return gets("/api/settings") > before; })) << "no read was asked for";
             cacheWritesAnswered();
             releaseReads(QStringLiteral("/api/settings"));
         },
         offEverywhere},
        {"the daily limit saved while the key settings are read again", QString(),
         [&] {
             ASSERT_TRUE(waitUntil([&] { return store->keySettings().settings().has_value(); }));
             hold("GET", QStringLiteral("/api/settings"));
             const qsizetype before = gets("/api/settings");
             tab(QStringLiteral("security"));
             ASSERT_TRUE(waitUntil([&] { return gets("/api/settings") > before; })) << "no read was asked for";
             ASSERT_TRUE(waitUntil([&] { return limitCard() && limitCard()->field()->isVisible(); }));
             // The click and Ctrl+A select the limit that is shown, so the digits typed replace
             // it. Otherwise they would join the 2000000 already in the field.
             click(limitCard()->field());
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
             type(limitCard()->field(), "1500000", false);
             click(limitCard()->saveButton());
             // Waits until the service has the new limit and the card has finished its save. The
             // read kept since before still says 2000000 and goes after that.
             ASSERT_TRUE(waitUntil([&] { return limit == 1500000 && !limitCard()->busy(); }));
             releaseReads(QStringLiteral("/api/settings"));
         },
         [&] {
             ASSERT_TRUE(limitCard());
             EXPECT_EQ(limitCard()->field()->text(), "1500000") << "the window";
             ASSERT_TRUE(store->keySettings().settings());
             EXPECT_EQ(store->keySettings().settings()->dailyLimit, 1500000) << "the store";
             EXPECT_EQ(limit, 1500000) << "the service";
         }},
        {"a provider added while the providers list is on its way", QStringLiteral("providers"),
         [&] {
             // The read of this list was held before the window opened, so the section is used
             // while the store has no list yet. The kept reply is empty, as it was read before the
             // provider was added, and would take the new row away if it replaced the list.
             ASSERT_TRUE(waitUntil([&] { return section() && section()->keyField()->isVisible(); }));
             type(section()->keyField(), "sk-new-key");
             ASSERT_FALSE(section()->connectButton()->disabled());
             click(section()->connectButton());
             ASSERT_TRUE(waitUntil([&] { return providers.size() == 1 && !store->providers().busy(); }));
             releaseReads(QStringLiteral("/api/providers"));
         },
         [&] {
             ASSERT_TRUE(section());
             EXPECT_EQ(section()->rows().size(), 1) << "the window";
             ASSERT_TRUE(store->providers().list());
             EXPECT_EQ(store->providers().list()->size(), 1) << "the store";
             EXPECT_EQ(providers.size(), 1) << "the service";
         }},
        {"smart routing switched on while the providers list is read again", QStringLiteral("providers"),
         [&] {
             ASSERT_TRUE(waitUntil([&] { return section() && section()->rows().size() == 1; }));
             // Leaves the tab with the list already in the store, so that coming back asks for it
             // again. The hold is set between the two steps: the first list has been answered and
             // the second is the one kept.
             tab(QString());
             hold("GET", QStringLiteral("/api/providers"));
             const qsizetype before = gets("/api/providers");
             tab(QStringLiteral("providers"));
             ASSERT_TRUE(waitUntil([&] { return gets("/api/providers") > before; })) << "no read was asked for";
             ASSERT_TRUE(waitUntil([&] { return section() && section()->rows().size() == 1; }))
                 << "the list the store holds is not shown while it is read again";
             // The switch can be clicked because the section shows the stored list meanwhile. The
             // kept reply was read before this click and has smart routing off.
             click(section()->rows()[0]->smart()->toggle());
             ASSERT_TRUE(waitUntil([&] {
                 return providers[0].toObject()["smart"].toObject()["on"].toBool() && !store->providers().busy();
             }));
             releaseReads(QStringLiteral("/api/providers"));
         },
         [&] {
             ASSERT_TRUE(section() && section()->rows().size() == 1);
             EXPECT_TRUE(section()->rows()[0]->smart()->on()) << "the window";
             ASSERT_TRUE(store->providers().list() && store->providers().list()->size() == 1);
             EXPECT_TRUE(store->providers().list()->at(0)["smart"]["on"].boolean()) << "the store";
             EXPECT_TRUE(providers[0].toObject()["smart"].toObject()["on"].toBool()) << "the service";
         }},
        {"a key linked while the keys list is read again", QString(),
         [&] {
             keysReadHeld();
             // The service answers by adding key 11, not selected, so the list ends as 7, 9, 11
             // with 7 still in use. The read kept since before has 7 and 9 alone.
             type(keysCard()->keyField(), "tv_live_new");
             click(keysCard()->linkButton());
             keyActionAnswered();
         },
         [&] { keysAre({7, 9, 11}, 7); }, true},
        {"a key unlinked while the keys list is read again", QString(),
         [&] {
             keysReadHeld();
             // Row 1 is key 9, the key whose DELETE the double answers. The action goes out after
             // the question is confirmed, so the row first waits until the layer is visible and
             // has a question in it.
             click(keysCard()->rowViews()[1].unlink);
             AskLayer* ask = nullptr;
             ASSERT_TRUE(waitUntil([&] {
                 pump();
                 ask = root->findChild<AskLayer*>();
                 return ask && ask->isVisible() && ask->shown();
             }));
             click(ask->confirmButton());
             keyActionAnswered();
         },
         [&] { keysAre({7}, 7); }, true},
        {"another key chosen while the keys list is read again", QString(),
         [&] {
             keysReadHeld();
             // Row 1 is key 9. The number of keys stays the same here, so the older list differs
             // from the newer one by the selected mark alone.
             click(keysCard()->rowViews()[1].use);
             keyActionAnswered();
         },
         [&] { keysAre({7, 9}, 9); }, true},
        {"a session ended while the security report is read again", QStringLiteral("security"),
         [&] {
             reportReadHeld();
             // Three sessions and two buttons: the current one, s1, has none, so the first button
             // belongs to s2, the session whose DELETE the double answers.
             ASSERT_EQ(sessionsCard()->endButtons().size(), 2);
             click(sessionsCard()->endButtons()[0]);
             sessionWriteAnswered();
         },
         [&] { sessionsAre({"s1", "s3"}); }, true},
        {"every other device signed out while the security report is read again", QStringLiteral("security"),
         [&] {
             reportReadHeld();
             // One request ends the other sessions together, after the question is confirmed, and
             // s1 alone is left. The reports kept since before still list three.
             click(sessionsCard()->signOutButton());
             AskLayer* ask = nullptr;
             ASSERT_TRUE(waitUntil([&] {
                 pump();
                 ask = root->findChild<AskLayer*>();
                 return ask && ask->isVisible() && ask->shown();
             }));
             click(ask->confirmButton());
             sessionWriteAnswered();
         },
         [&] { sessionsAre({"s1"}); }, true},
        {"a top-up key redeemed while the window's activation reads the account", QStringLiteral("providers"),
         [&] {
             const auto keptAccountReads = [&] {
                 QList<int> at;
                 for (int i = 0; i < svc.answersKept(); ++i)
                     if (svc.keptRequest(i).method == "GET" && svc.keptRequest(i).pathOnly() == "/api/account") at << i;
                 return at;
             };
             // Held before the activation, so that its read is kept with the balance of 100. The
             // redeem adds 5000 and brings a second read, which says 5100. The two replies are
             // then sent in reverse order, the newer first.
             hold("GET", QStringLiteral("/api/account"));
             store->refreshOnActivation();
             ASSERT_TRUE(waitUntil([&] { return keptAccountReads().size() == 1; })) << "the activation read nothing";
             TopUpPill* pill = root->findChild<TopUpPill*>();
             ASSERT_TRUE(pill);
             ShellButton* topUp = nullptr;
             for (auto* b : pill->findChildren<ShellButton*>())
                 if (b->accessibleName() == QStringLiteral("Пополнить")) topUp = b;
             ASSERT_TRUE(topUp);
             click(topUp);
             ASSERT_TRUE(waitUntil([&] {
                 auto* sheet = root->findChild<TopUpSheet*>();
                 return sheet && sheet->keyField()->isVisible();
             }));
             auto* sheet = root->findChild<TopUpSheet*>();
             type(sheet->keyField(), "tv_live_topup");
             click(sheet->redeemButton());
             // The redeem is answered, and its own read of the balance...
             ASSERT_TRUE(waitUntil([&] { return keptAccountReads().size() == 2; })) << "no read after the redeem";
             EXPECT_EQ(balance, 5100);
             svc.releaseAnswer(keptAccountReads().last());
             ASSERT_TRUE(waitUntil([&] { return store->account() && store->account()->balance == 5100.0; }))
                 << "the redeem's read was not shown";
             // ...then the read asked before the redeem comes.
             held.remove("GET /api/account");
             // Made after the newer reply was taken, so the signal it counts belongs to the older
             // one. That reply says 100, and the balance shown must stay at 5100.
             QSignalSpy filed(store.get(), &Store::accountChanged);
             svc.releaseAnswer(keptAccountReads().first());
             ASSERT_TRUE(waitUntil([&] { return filed.count() > 0; })) << "the older read never came";
             pump();
         },
         [&] {
             ASSERT_TRUE(root->findChild<TopUpPill*>());
             EXPECT_EQ(root->findChild<TopUpPill*>()->balanceButton()->accessibleName().toStdString(), "Баланс: 5 100 токенов")
                 << "the window";
             ASSERT_TRUE(store->account() && store->account()->balance);
             EXPECT_EQ(*store->account()->balance, 5100.0) << "the store";
             EXPECT_EQ(balance, 5100) << "the service";
         }},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // What the handlers read is set again, so a row does not see what another one wrote. The
        // values differ from those the rows choose, "auto" against "off" and 2000000 against
        // 1500000, so a choice that was lost shows.
        balance = 100;
        mode = QStringLiteral("auto");
        limit = 2000000;
        // The row is found by its name, so a new wording there has to be copied here; otherwise it
        // starts without a provider and waits in vain for one to switch. The string_view makes
        // this a comparison of text and not of pointers.
        providers = row.name == std::string_view("smart routing switched on while the providers list is read again")
                        ? QJsonArray{provider(1, "Mine", false)}
                        : QJsonArray{};
        keys = QJsonArray{keyOf(7, true), keyOf(9, false)};
        const auto session = [](const char* id, bool current) {
            return QJsonObject{{"id", id}, {"current", current}, {"ua", "Mozilla/5.0 Firefox/120"}, {"ip", "203.0.113.9"}};
        };
        sessions = QJsonArray{session("s1", true), session("s2", false), session("s3", false)};
        held.clear();
        svc.clearRequests();
        // A new store for each row, as its records keep what they have read. The window of the row
        // before, built on the old store, has been destroyed by then, and the toasts have to be
        // pointed at the new store.
        store = std::make_unique<Store>();
        toasts.watch(*store);
        // The first read of the providers is asked for as the tab opens, so it has to be held
        // before the window is made. The row that starts with a provider needs that read answered
        // and sets its own hold later.
        if (row.tab == QLatin1String("providers") && providers.isEmpty()) hold("GET", QStringLiteral("/api/providers"));
        ASSERT_TRUE(openSettings(row.tab, row.profile));
        if (row.tab.isEmpty())
            ASSERT_TRUE(waitUntil([&] { return store->keySettings().settings().has_value(); }));

        row.play();
        // The checks are left out after a fatal failure, as they would read cards that may not be
        // there. The clean-up below runs in either case, and the test returns after it.
        if (!HasFatalFailure()) {
            pump();
            row.check();
        }
        held.clear();
        while (svc.answersKept() > 0) svc.releaseAnswer();
        root.reset();
        pump();
        if (HasFatalFailure()) return;
    }
}

// ---- An account left behind ----------------------------------------------
//
// A write still out when the user leaves the account at once («Выйти сейчас»,
// «Переключить сейчас»), or a read of the account still on its way: when its
// reply comes, the next account signed in by then sees nothing of it, in
// the window and in the store, and the service hears nothing more of it
// (a plugin's skills and connectors are not written, under the next key or
// under none).

TEST_F(ListReply, AccountLeftBehind) {
    const QString plugin = QStringLiteral("code-quality");
    const QString skill = QStringLiteral("debugging");
    // What the plugin's action would go on to write after its own reply. The list must not be
    // empty, or the count of such writes would be zero whatever the client did.
    QStringList children;
    for (const Cabinet::Plugin& p : Cabinet::shared().plugins)
        if (p.id == plugin) children << p.skills << p.connectors;
    ASSERT_FALSE(children.isEmpty());

    // What the service holds for the account signed in: the first one's,
    // then, from `next`, the one that follows.
    struct Held {
        // The handlers below read these fields when a request comes, so replacing them turns the
        // whole service from one account to the next. Replies kept by then were asked for by the
        // account before.
        QJsonObject account;
        QString memory;
        bool memoryAuto = true;
        QString cacheMode;
        QJsonArray chats;
    } holds;
    const auto first = [&] {
        // Filled in the order of the struct: account, memory text, memory switch, cache mode,
        // chats. A field added in the middle of the struct would shift those after it.
        holds = {QJsonObject{{"id", 42},
                             {"balance", 5},
                             {"scope", "42"},
                             {"key_prefix", "tv_live_ab12…9f0e"},
                             {"profile", QJsonObject{{"provider", "github"}, {"name", "Anna"}}}},
                 QStringLiteral("- Ada"),
                 true,
                 QStringLiteral("auto"),
                 QJsonArray{QJsonObject{{"id", "a1"}, {"title", "Старый"}, {"updatedAt", 1}}}};
        ext->records.clear();
        for (const Cabinet::Skill& s : Cabinet::shared().skills) ext->records[s.id] = record(s.id, "skill", false);
        ext->records[skill] = record(skill, "skill", true);
    };
    // `sameScope`: a key switch keeps the account's scope.
    const auto next = [&](bool sameScope) {
        // After a sign-out the id and the scope change to 77; after a key switch they stay 42. In
        // the second case the scope cannot tell the two accounts apart, so the balance, the
        // memory, the cache mode and the chats differ as well.
        holds.account = QJsonObject{{"id", sameScope ? 42 : 77},
                                    {"balance", 9},
                                    {"scope", sameScope ? "42" : "77"},
                                    {"key_prefix", "tv_live_cd34…1a2b"},
                                    {"profile", QJsonObject{{"provider", "github"}, {"name", "Anna"}}}};
        holds.memory = QStringLiteral("- Boris");
        holds.memoryAuto = true;
        holds.cacheMode = QStringLiteral("off");
        holds.chats = QJsonArray{QJsonObject{{"id", "b1"}, {"title", "Новый"}, {"updatedAt", 2}}};
        // The skills are as they were for the first account, with debugging on and no record of
        // the plugin. A choice carried over from the left account, debugging off or the plugin on,
        // therefore stands out.
        ext->records.clear();
        for (const Cabinet::Skill& s : Cabinet::shared().skills) ext->records[s.id] = record(s.id, "skill", false);
        ext->records[skill] = record(skill, "skill", true);
    };
    svc.on("GET", "/api/account", [&](const RecordedRequest&) { return Answer::json(200, holds.account); });
    svc.on("GET", "/api/models", Answer::json(200, QByteArray(R"({"data":[]})")));
    svc.on("GET", "/api/chats",
           [&](const RecordedRequest&) { return Answer::json(200, QJsonObject{{"items", holds.chats}}); });
    svc.on("GET", "/api/memory", [&](const RecordedRequest&) {
        return Answer::json(200, QJsonObject{{"text", holds.memory}, {"auto", holds.memoryAuto}});
    });
    svc.on("PUT", "/api/memory", [&](const RecordedRequest& r) {
        // The fields sent are laid over the stored record and the others stay: a body of "auto"
        // false over the first account's record keeps the text "- Ada" and turns the switch off.
        // The whole record goes back in the reply, so a late reply carries the left account's
        // text.
        QJsonObject record{{"text", holds.memory}, {"auto", holds.memoryAuto}};
        const QJsonObject body = r.json();
        for (auto it = body.begin(); it != body.end(); ++it) record.insert(it.key(), it.value());
        holds.memory = record["text"].toString();
        holds.memoryAuto = record["auto"].toBool();
        return Answer::json(200, record);
    });
    svc.on("GET", "/api/settings", [&](const RecordedRequest&) {
        return Answer::json(200, QJsonObject{{"cache_mode", holds.cacheMode}, {"spent_24h", 10}});
    });
    svc.on("POST", "/api/settings", [&](const RecordedRequest& r) {
        holds.cacheMode = r.json()["cache_mode"].toString();
        return Answer::json(200, QJsonObject{});
    });
    svc.on("GET", "/api/account/security",
           Answer::json(200, QByteArray(R"({"profile":{"provider":"github","name":"Anna"},"sessions":[],"legacy":false})")));
    svc.on("GET", "/api/account/keys", Answer::json(200, QByteArray(R"({"items":[
        {"user_id":7,"key_prefix":"tv_live_ab12…9f0e","balance":1234,"usable":true,"selected":true},
        {"user_id":9,"key_prefix":"tv_live_cd34…1a2b","balance":500,"usable":true,"selected":false}]})")));
    // Answers and does no more. The change of account is played by next(), which has to run before
    // the client reads the account again.
    svc.on("POST", "/api/account/keys/select", Answer::json(200, QByteArray("{}")));
    // The payments of the key signed in when the read is asked.
    svc.on("GET", "/api/payments", [&](const RecordedRequest&) {
        // The memory text tells which account is signed in, as it differs even when the scope does
        // not. The left key has one payment of 700 and the next one has none.
        const bool left = holds.memory == QStringLiteral("- Ada");
        const QJsonArray items = left ? QJsonArray{QJsonObject{{"id", "tp_left"}, {"tokens", 700}}} : QJsonArray{};
        return Answer::json(200, QJsonObject{{"received", left ? 700 : 0}, {"spent", 0}, {"requests", 0}, {"balance", left ? 700 : 0}, {"items", items}});
    });
    svc.on("GET", "/api/providers", Answer::json(200, QByteArray(R"({"max":10,"items":[]})")));
    svc.on("DELETE", "/api/auth/token", Answer::empty(204));
    // The left account's deletion: whatever the service does with it, the
    // next account is not signed out for its reply.
    svc.on("DELETE", "/api/account", Answer::json(200, QByteArray("{}")));
    // The left account's key actions: whatever the service does with them,
    // the next account hears nothing of their replies.
    svc.on("POST", "/api/account/keys", Answer::json(200, QByteArray("{}")));
    svc.on("DELETE", "/api/account/keys/9", Answer::json(200, QByteArray("{}")));
    svc.onPrefix("PUT", "/api/chats/", [](const RecordedRequest&) { return Answer::json(200, QByteArray("{}")); });
    // An answer that shows its first words and then waits, until the test
    // lets it end.
    const auto event = [](const QJsonObject& o) {
        return "data: " + QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n\n";
    };
    // The stall after chunk 0 leaves the client with "partial" and the answer still open; the rest
    // and the end of the message come when the test calls resumeStalled().
    Answer coming = Answer::stream({event({{"type", "content_block_delta"},
                                           {"index", 0},
                                           {"delta", QJsonObject{{"type", "text_delta"}, {"text", "partial"}}}}),
                                    event({{"type", "content_block_delta"},
                                           {"index", 0},
                                           {"delta", QJsonObject{{"type", "text_delta"}, {"text", " rest"}}}}),
                                    event({{"type", "message_stop"}})});
    coming.stallAfterChunk = 0;
    svc.on("POST", "/api/messages", coming);

    // The argument is there for its type alone, which is how the calls below choose W; they pass
    // null. A visible widget is looked for because the window may also hold a hidden one of the
    // same class, which findChild() could return.
    const auto shownOf = [&]<class W>(W*) -> W* {
        if (!root) return nullptr;
        for (QWidget* w : root->findChildren<QWidget*>())
            if (auto* hit = dynamic_cast<W*>(w); hit && w->isVisible()) return hit;
        return nullptr;
    };
    const auto memoryCard = [&] { return shownOf(static_cast<MemoryCard*>(nullptr)); };
    const auto cacheCard = [&] { return shownOf(static_cast<CacheCard*>(nullptr)); };
    const auto keysCard = [&] { return shownOf(static_cast<KeysCard*>(nullptr)); };
    const auto deleteCard = [&] { return shownOf(static_cast<DeleteAccountCard*>(nullptr)); };
    const auto keyInUseCard = [&] { return shownOf(static_cast<KeyInUseCard*>(nullptr)); };
    const auto ask = [&]() -> AskLayer* {
        auto* layer = root ? root->findChild<AskLayer*>() : nullptr;
        // The layer is given back once it is visible, has a question and its progress is above 0.
        // Until then the result is null, so a row can wait on it before it looks for the buttons.
        return layer && layer->isVisible() && layer->shown() && layer->progress() > 0 ? layer : nullptr;
    };
    const auto skillSwitch = [&]() -> TSwitch* {
        // Asks for loaded() as well, so that a switch is not read before the page's list has come;
        // what it shows then is the state of the account signed in.
        return page() && page()->ext().loaded() && page()->skills() ? page()->skills()->toggleOf(skill) : nullptr;
    };
    const auto pluginSwitch = [&]() -> TSwitch* {
        return page() && page()->ext().loaded() && page()->plugins() ? page()->plugins()->toggleOf(plugin) : nullptr;
    };
    const auto viewing = [&] {
        return waitUntil([&] {
            pump();
            return memoryCard() && memoryCard()->state() == MemoryCard::State::viewing;
        });
    };
    const auto cacheShown = [&] {
        return waitUntil([&] {
            pump();
            return cacheCard() && cacheCard()->pills()[1]->isVisible();
        });
    };
    // The pill the cache card shows chosen, -1 for none.
    const auto cachePill = [&] {
        // With no card shown the loop does not start, so the result is -1 and a comparison with
        // pill 2 fails.
        for (int i = 0; cacheCard() && i < cacheCard()->pills().size(); ++i)
            if (cacheCard()->pills()[i]->active()) return i;
        return -1;
    };
    const auto childWrites = [&] {
        int n = 0;
        for (const QString& c : children) n += int(svc.requestsTo("PUT", ExtRecord::path(c).toUtf8()).size());
        return n;
    };
    // Counts the kept replies to one request, so that a row can wait for its own write whatever
    // else is kept at the time. Each comparison adds 0 or 1.
    const auto heldCount = [&](const QByteArray& method, const QString& path) {
        int n = 0;
        for (int i = 0; i < svc.answersKept(); ++i)
            n += svc.keptRequest(i).method == method && svc.keptRequest(i).pathOnly() == path.toUtf8();
        return n;
    };

    enum class Leave { signOut, switchKey };
    // Leaves the account through the window without what is still out:
    // the account menu's «Выйти», or «Выбрать» on the other key, then the
    // question's «…сейчас». Returns once the next account is signed in.
    const auto leaveNow = [&](Leave how) {
        // The account is to be left with replies still kept, so the limit on waiting for saves is
        // put to 0 before anything is clicked.
        store->setSaveWaitLimitMs(0);
        // Both are counted before the leave. A key switch is known to have happened when the
        // service has heard one more select and one more read of the account than these.
        const qsizetype selects = svc.requestsTo("POST", "/api/account/keys/select").size();
        const qsizetype accounts = svc.requestsTo("GET", "/api/account").size();
        if (how == Leave::signOut) {
            const auto menus = root->findChildren<AccountMenu*>();
            ASSERT_FALSE(menus.isEmpty());
            click(menus[0]->button());
            MenuRow* out = nullptr;
            // The menu's rows appear some time after the click, so each turn of the wait looks for
            // the layer again and in it for a visible row titled «Выйти».
            ASSERT_TRUE(waitUntil([&] {
                pump();
                auto* layer = root->findChild<MenuLayer*>();
                if (layer && layer->card())
                    for (auto* row : layer->card()->findChildren<MenuRow*>())
                        if (row->title() == QString::fromUtf8("Выйти") && row->isVisible()) out = row;
                return out != nullptr;
            }));
            click(out);
        } else {
            store->go(Page::settings);
            // Row 1 is the key the double lists as not selected. The wait asks for its «Выбрать»
            // as well, since the row can be there before the button can be used.
            ASSERT_TRUE(waitUntil([&] {
                pump();
                return keysCard() && keysCard()->keys() && keysCard()->rowViews().size() > 1 &&
                       keysCard()->rowViews()[1].use;
            }));
            click(keysCard()->rowViews()[1].use);
        }
        // The question is expected only while writes are counted as open. A row whose writes have
        // ended by now leaves without it, so the count is asked first and no question is waited
        // for in vain.
        if (OpenWrites::instance().count() > 0) {
            ASSERT_TRUE(waitUntil([&] {
                pump();
                return ask() != nullptr;
            })) << "the question never came";
            EXPECT_EQ(ask()->confirmButton()->title(), QString::fromUtf8(how == Leave::signOut ? "Выйти сейчас"
                                                                                                 : "Переключить сейчас"));
            click(ask()->confirmButton());
        }
        if (how == Leave::signOut) {
            // The service already holds the next account when the sign-out ends, so start() signs
            // that one in. A key switch needs no such call, as the client reads the account again
            // by itself.
            ASSERT_TRUE(waitUntil([&] { return store->phase() == Store::Phase::signedOut; }));
            // The next account signs in.
            QCoro::waitFor(store->start());
        } else {
            ASSERT_TRUE(waitUntil([&] {
                return svc.requestsTo("POST", "/api/account/keys/select").size() > selects &&
                       svc.requestsTo("GET", "/api/account").size() > accounts;
            })) << "the key was never switched";
        }
        // The chat b1 is the sign that serves both ways of leaving. After a key switch the scope
        // is still "42" and the first account also has one chat, a1, so the other conditions could
        // hold before the next account has come.
        ASSERT_TRUE(waitUntil([&] {
            pump();
            return store->phase() == Store::Phase::signedIn && store->account() &&
                   store->account()->scope == holds.account["scope"].toString() && store->chats().size() == 1 &&
                   store->chats()[0].id == QStringLiteral("b1");
        })) << "the next account never came";
        pump();
    };
    // Sends the left account's kept reply to `method` at `path`; returns once
    // the client has taken it (its write has ended) or `shown` holds (what
    // the reply must not bring about).
    const auto oldReply = [&](const QByteArray& method, const QString& path, const std::function<bool()>& shown) {
        // Made before the release, so that a write that ends at once is counted. The toasts shown
        // until now are dropped, so that what is there afterwards came after the reply was sent.
        QSignalSpy ended(&OpenWrites::instance(), &OpenWrites::drained);
        toasts.clear();
        if (!release(method, path)) return false;
        // The result is not used: the wait ends early when the writes have ended or the unwanted
        // effect is seen, and the checks of the row decide. A false from this lambda means that no
        // such reply was kept.
        waitUntil([&] {
            pump();
            return ended.count() > 0 || shown();
        });
        pump();
        return true;
    };

    // The keys card of the next account, its list in and no read of it out.
    const auto keysListed = [&] {
        return waitUntil([&] {
            pump();
            return keysCard() && keysCard()->keys() && !store->keys().loading() && !keysCard()->busy();
        });
    };
    // A key action of the left account held, answered once the next one
    // signed in: no notice, no restart of the window, and its own card as
    // it was.
    const auto keyActionAfter = [&](const QByteArray& method, const QString& path) {
        store->go(Page::settings);
        ASSERT_TRUE(keysListed());
        // What the old reply must leave as it is: the number of rows in the card and the number of
        // account reads, since a restart of the window would read the account once more.
        const qsizetype rows = keysCard()->rowViews().size();
        const qsizetype accounts = svc.requestsTo("GET", "/api/account").size();
        QSignalSpy taken(&store->keys(), &KeysRecord::changed);
        // The signal of the keys' record ends the wait too, as it shows that the reply was dealt
        // with. Its count is checked first afterwards, because the other checks would also hold if
        // the reply had not been taken yet.
        ASSERT_TRUE(oldReply(method, path, [&] { return taken.count() > 0 || !toasts.all().isEmpty(); }));
        EXPECT_GT(taken.count(), 0) << "the reply was never taken";
        // The text after << is built when the check fails, so first() is not called on an empty
        // list.
        EXPECT_TRUE(toasts.all().isEmpty()) << toasts.all().first().text.toStdString();
        EXPECT_EQ(svc.requestsTo("GET", "/api/account").size(), accounts) << "the window restarted";
        ASSERT_TRUE(keysCard());
        EXPECT_EQ(keysCard()->rowViews().size(), rows) << "the card";
        EXPECT_FALSE(keysCard()->busy()) << "the card";
        EXPECT_FALSE(keysCard()->linkButton()->pending()) << "the card";
    };
    // Where the account was left in what the service heard: the sign-out's
    // DELETE or the key's select; -1 before it.
    const auto leftAt = [&] {
        // The result is a place in the order of arrival, to be compared with the places of the
        // chat's requests. The first match is the leave of this row, because the requests are
        // cleared after the sign-in that starts it.
        const QList<RecordedRequest> heard = svc.requests();
        for (qsizetype i = 0; i < heard.size(); ++i)
            if ((heard[i].method == "DELETE" && heard[i].pathOnly() == "/api/auth/token") ||
                (heard[i].method == "POST" && heard[i].pathOnly() == "/api/account/keys/select"))
                return i;
        return qsizetype(-1);
    };

    // choose() runs under the first account and ends with a reply kept or an answer stalled;
    // after() runs under the next one. Between the two the loop swaps what the service holds and
    // leaves the account through the window.
    const struct Row {
        const char* name;
        // Makes the choice whose reply the double keeps.
        std::function<void()> choose;
        // With the next account signed in: opens its page, lets the old
        // reply come, and checks.
        std::function<void()> after;
        // Left only by signing out: a key action under way holds the keys
        // card's «Выбрать» back.
        bool signOutOnly = false;
    } subjects[] = {
        {"a plugin switched on: its skills and connectors are not written",
         [&] {
             ASSERT_TRUE(enter("") && waitUntil([&] { return pluginSwitch() != nullptr; }));
             hold("PUT", ExtRecord::path(plugin));
             click(pluginSwitch());
             ASSERT_TRUE(waitUntil([&] { return heldCount("PUT", ExtRecord::path(plugin)) == 1; }));
         },
         [&] {
             ASSERT_TRUE(enter("") && waitUntil([&] { return pluginSwitch() != nullptr; }));
             // A copy of the service's records before the old reply comes. Beside the count of
             // writes to the plugin's children, it catches a write to some other item.
             const QMap<QString, QJsonObject> listed = ext->records;
             ASSERT_TRUE(oldReply("PUT", ExtRecord::path(plugin), [&] { return childWrites() > 0; }));
             EXPECT_EQ(childWrites(), 0) << "the service: a skill or connector of the plugin was written";
             QStringList changed;
             for (auto it = ext->records.cbegin(); it != ext->records.cend(); ++it)
                 if (listed.value(it.key()) != it.value()) changed << it.key();
             EXPECT_TRUE(changed.isEmpty()) << "the service: " << changed.join(", ").toStdString();
             // The next account has no record of the plugin, so its switch is off and the store
             // has no item. Either one present would come from the left account's choice.
             EXPECT_FALSE(pluginSwitch()->isOn()) << "the switch";
             EXPECT_FALSE(page()->ext().item(plugin).has_value()) << "the window's store";
             EXPECT_TRUE(toasts.all().isEmpty());
         }},
        {"a skill switched off: the next account's list shows its own",
         [&] {
             ASSERT_TRUE(enter("skills") && waitUntil([&] { return skillSwitch() != nullptr; }));
             hold("PUT", ExtRecord::path(skill));
             click(skillSwitch());
             ASSERT_TRUE(waitUntil([&] { return heldCount("PUT", ExtRecord::path(skill)) == 1; }));
         },
         [&] {
             ASSERT_TRUE(enter("skills") && waitUntil([&] { return skillSwitch() != nullptr; }));
             // Checked before the old reply is sent as well: the choice that still waits for its
             // answer belongs to the left account and must not be laid over this list. After the
             // reply the same holds for its result.
             EXPECT_TRUE(skillSwitch()->isOn()) << "the next account's list showed the abandoned choice";
             ASSERT_TRUE(oldReply("PUT", ExtRecord::path(skill), [&] { return !skillSwitch()->isOn(); }));
             EXPECT_TRUE(skillSwitch()->isOn()) << "the switch";
             ASSERT_TRUE(page()->ext().item(skill));
             EXPECT_TRUE(page()->ext().item(skill)->enabled) << "the window's store";
             EXPECT_TRUE(ext->records.value(skill)["enabled"].toBool()) << "the service";
             EXPECT_TRUE(toasts.all().isEmpty());
         }},
        {"the memory switch turned off: the next account's card keeps its own record",
         [&] {
             store->go(Page::settings, QStringLiteral("data"));
             ASSERT_TRUE(viewing());
             hold("PUT", QStringLiteral("/api/memory"));
             click(memoryCard()->autoSwitch());
             ASSERT_TRUE(waitUntil([&] { return heldCount("PUT", QStringLiteral("/api/memory")) == 1; }));
         },
         [&] {
             store->go(Page::settings, QStringLiteral("data"));
             ASSERT_TRUE(viewing());
             EXPECT_EQ(memoryCard()->text(), QStringLiteral("- Boris"));
             EXPECT_TRUE(memoryCard()->autoSwitch()->isOn());
             // The record in the kept reply has the left account's text, "- Ada", so taking it in
             // would change the text of the card. A card that has gone ends the wait too and is
             // asserted after it.
             ASSERT_TRUE(oldReply("PUT", QStringLiteral("/api/memory"), [&] {
                 return !memoryCard() || memoryCard()->text() != QStringLiteral("- Boris");
             }));
             ASSERT_TRUE(memoryCard());
             EXPECT_EQ(memoryCard()->text(), QStringLiteral("- Boris")) << "the card";
             EXPECT_TRUE(memoryCard()->autoSwitch()->isOn()) << "the switch";
             EXPECT_FALSE(store->memory().shown() && (*store->memory().shown())["text"].str() == QStringLiteral("- Ada"))
                 << "the store";
             // The one PUT is the choice made before the leave. A second would be the client
             // sending it again, now under the next key.
             EXPECT_EQ(svc.requestsTo("PUT", "/api/memory").size(), 1) << "the service";
             EXPECT_TRUE(toasts.all().isEmpty()) << toasts.all().first().text.toStdString();
         }},
        {"a memory fact forgotten: the next account's card keeps its own record, and no «Сохранено»",
         [&] {
             store->go(Page::settings, QStringLiteral("data"));
             ASSERT_TRUE(viewing());
             hold("PUT", QStringLiteral("/api/memory"));
             // The first account's memory, "- Ada", is a single fact, so button 0 forgets it. For
             // the next account "- Boris" must stay the one fact "Boris".
             ASSERT_TRUE(memoryCard()->factsView() && !memoryCard()->factsView()->forgetButtons().isEmpty());
             click(memoryCard()->factsView()->forgetButtons().at(0));
             ASSERT_TRUE(waitUntil([&] { return heldCount("PUT", QStringLiteral("/api/memory")) == 1; }));
         },
         [&] {
             store->go(Page::settings, QStringLiteral("data"));
             ASSERT_TRUE(viewing());
             EXPECT_EQ(memoryCard()->text(), QStringLiteral("- Boris"));
             ASSERT_TRUE(oldReply("PUT", QStringLiteral("/api/memory"), [&] {
                 return !memoryCard() || memoryCard()->text() != QStringLiteral("- Boris");
             }));
             ASSERT_TRUE(memoryCard());
             EXPECT_EQ(memoryCard()->facts(), QStringList{QStringLiteral("Boris")}) << "the card";
             ASSERT_TRUE(store->memory().shown());
             EXPECT_EQ((*store->memory().shown())["text"].str(), QStringLiteral("- Boris")) << "the store";
             EXPECT_EQ(svc.requestsTo("PUT", "/api/memory").size(), 1) << "the service";
             EXPECT_TRUE(toasts.all().isEmpty()) << toasts.all().first().text.toStdString();
         }},
        {"a cache pill chosen: the next account's pills keep its mode, and no «Сохранено»",
         [&] {
             store->go(Page::settings);
             ASSERT_TRUE(cacheShown());
             hold("POST", QStringLiteral("/api/settings"));
             RealInput::scrollTo(cacheCard()->pills()[1], cacheCard()->pills()[1]->rect());
             click(cacheCard()->pills()[1]);
             ASSERT_TRUE(waitUntil([&] { return heldCount("POST", QStringLiteral("/api/settings")) == 1; }));
         },
         [&] {
             store->go(Page::settings);
             ASSERT_TRUE(cacheShown());
             // The next account's mode is "off", pill 2, while the choice left behind is pill 1.
             // Waiting for pill 2 first makes sure that the old reply comes over a card which
             // already shows its own mode.
             ASSERT_TRUE(waitUntil([&] { return cachePill() == 2; })) << "the next account's mode never showed";
             ASSERT_TRUE(oldReply("POST", QStringLiteral("/api/settings"), [&] { return cachePill() != 2; }));
             EXPECT_EQ(cachePill(), 2) << "the pills";
             EXPECT_FALSE(store->cacheModes().sending()) << "the store";
             // The left account's POST was applied before next() replaced the values, so another
             // mode here would mean a further write under the next account. The count of requests
             // says the same from the other side.
             EXPECT_EQ(holds.cacheMode, QStringLiteral("off")) << "the service";
             EXPECT_EQ(svc.requestsTo("POST", "/api/settings").size(), 1);
             EXPECT_TRUE(toasts.all().isEmpty()) << toasts.all().first().text.toStdString();
         }},
        {"«Привязать ключ»: answered after the next account's sign-in, no «Ключ привязан» and no restart",
         [&] {
             store->go(Page::settings);
             ASSERT_TRUE(keysListed());
             hold("POST", QStringLiteral("/api/account/keys"));
             type(keysCard()->keyField(), "tv_live_left");
             click(keysCard()->linkButton());
             ASSERT_TRUE(waitUntil([&] { return heldCount("POST", QStringLiteral("/api/account/keys")) == 1; }));
         },
         [&] { keyActionAfter("POST", QStringLiteral("/api/account/keys")); }, true},
        {"«Отвязать»: answered after the next account's sign-in, no «Ключ отвязан» and no restart",
         [&] {
             store->go(Page::settings);
             ASSERT_TRUE(keysListed());
             hold("DELETE", QStringLiteral("/api/account/keys/9"));
             // Row 1 is key 9, which agrees with the path held above. The DELETE goes out when the
             // question is confirmed, so the kept reply is looked for after that.
             click(keysCard()->rowViews()[1].unlink);
             ASSERT_TRUE(waitUntil([&] {
                 pump();
                 return ask() != nullptr;
             }));
             click(ask()->confirmButton());
             ASSERT_TRUE(waitUntil([&] { return heldCount("DELETE", QStringLiteral("/api/account/keys/9")) == 1; }));
         },
         [&] { keyActionAfter("DELETE", QStringLiteral("/api/account/keys/9")); }, true},
        {"an answer still coming: stopped as «Стоп» stops it, its turn saved before the leave",
         [&] {
             store->go(Page::code);
             store->newChat();
             pump();
             auto* view = root->findChild<ChatView*>();
             ASSERT_TRUE(view && view->showsNewChat() && view->newChatScreen());
             Composer* c = view->newChatScreen()->composer();
             ASSERT_TRUE(c && c->field());
             type(c->field(), QStringLiteral("question"));
             RealInput::key(c->field(), Qt::Key_Return);
             // Waits for the stalled state: the turn is running and the last message has the first
             // chunk alone. Leaving sooner could find no words of the answer to save.
             ASSERT_TRUE(waitUntil([&] {
                 pump();
                 return store->running() && !store->messages().isEmpty() &&
                        store->messages().last().text == QStringLiteral("partial");
             })) << "the answer's first words never came";
         },
         [&] {
             const qsizetype left = leftAt();
             ASSERT_GE(left, 0);
             // The stream the double held ends now, after the leave.
             svc.resumeStalled();
             pump();
             EXPECT_FALSE(store->running());
             const QList<RecordedRequest> heard = svc.requests();
             // Takes the last PUT of the chat, as an earlier save could have had less of the turn.
             // It stays empty if the turn was never saved, which is asserted below.
             std::optional<QJsonObject> saved;
             for (qsizetype i = 0; i < heard.size(); ++i) {
                 // The chat's requests are its saves and its questions. Each must have a smaller
                 // place in the list than the leave, for after it they would go out under the next
                 // account. Other requests are passed over.
                 const bool ofTheChat = (heard[i].method == "PUT" && heard[i].pathOnly().startsWith("/api/chats/")) ||
                                        (heard[i].method == "POST" && heard[i].pathOnly() == "/api/messages");
                 if (!ofTheChat) continue;
                 EXPECT_LT(i, left) << "after the leave: " << heard[i].method.toStdString() << ' '
                                    << heard[i].pathOnly().toStdString();
                 if (heard[i].method == "PUT") saved = heard[i].json();
             }
             ASSERT_TRUE(saved) << "the turn never reached the service";
             QStringList turn;
             for (const QJsonValue& m : (*saved)["messages"].toArray())
                 turn << m["role"].toString() + ": " + m["content"].toString();
             EXPECT_EQ(turn.join(" | ").toStdString(), "user: question | assistant: partial") << "the service";
             for (const Toast& t : toasts.all()) EXPECT_FALSE(t.text == L("Could not save the chat"));
         }},
        {"«Удалить аккаунт»: answered after the next account's sign-in, no «Аккаунт удалён» and no sign-out",
         [&] {
             store->go(Page::settings, QStringLiteral("data"));
             ASSERT_TRUE(waitUntil([&] {
                 pump();
                 return deleteCard() != nullptr;
             }));
             hold("DELETE", QStringLiteral("/api/account"));
             type(deleteCard()->field(), QString::fromUtf8("удалить"));
             click(deleteCard()->button());
             ASSERT_TRUE(waitUntil([&] { return heldCount("DELETE", QStringLiteral("/api/account")) == 1; }));
             EXPECT_TRUE(deleteCard()->busy());
         },
         [&] {
             store->go(Page::settings, QStringLiteral("data"));
             ASSERT_TRUE(waitUntil([&] {
                 pump();
                 return deleteCard() != nullptr;
             }));
             EXPECT_FALSE(deleteCard()->busy()) << "the next account's card waits on the left one's deletion";
             // Noted because leaving by sign-out has already sent such a DELETE; what counts is
             // that the old reply brings no further one.
             const qsizetype signOuts = svc.requestsTo("DELETE", "/api/auth/token").size();
             // busyChanged tells that the deletion record has dealt with the old reply. Without
             // its count the checks below would also pass while the reply was still on its way.
             QSignalSpy taken(&store->deletion(), &DeletionRecord::busyChanged);
             ASSERT_TRUE(oldReply("DELETE", QStringLiteral("/api/account"), [&] {
                 return taken.count() > 0 || !toasts.all().isEmpty() || store->signingOut();
             }));
             EXPECT_GT(taken.count(), 0) << "the reply was never taken";
             EXPECT_TRUE(toasts.all().isEmpty()) << toasts.all().first().text.toStdString();
             EXPECT_FALSE(store->signingOut()) << "the next account is signed out";
             EXPECT_EQ(store->phase(), Store::Phase::signedIn);
             EXPECT_EQ(svc.requestsTo("DELETE", "/api/auth/token").size(), signOuts) << "the service";
             ASSERT_TRUE(deleteCard());
             EXPECT_FALSE(deleteCard()->busy()) << "the card";
         }},
    };

    // Run after a row that failed as well. The last wait is for OpenWrites, which the rows share:
    // a write still counted there would make the next row's leave expect the question.
    const auto cleanUp = [&] {
        held.clear();
        while (svc.answersKept() > 0) svc.releaseAnswer();
        root.reset();
        pump();
        waitUntil([] { return OpenWrites::instance().count() == 0; });
    };
    for (const Leave how : {Leave::signOut, Leave::switchKey}) {
        for (const Row& row : subjects) {
            if (row.signOutOnly && how != Leave::signOut) continue;
            SCOPED_TRACE(std::string(row.name) + (how == Leave::signOut ? ", «Выйти сейчас»" : ", «Переключить сейчас»"));
            // The service is put on the first account before start() reads it. The requests are
            // cleared once the window is open, so the counts in the row begin with its choice.
            first();
            held.clear();
            QCoro::waitFor(store->start());
            ASSERT_TRUE(open(1180));
            svc.clearRequests();
            row.choose();
            if (!HasFatalFailure()) {
                // Runs after the choice, which is thus made under the first account, and before
                // the leave, so that the sign-in or the key switch finds the next one. The scope
                // is kept for a key switch and changed for a sign-out.
                next(how == Leave::switchKey);
                leaveNow(how);
            }
            if (!HasFatalFailure()) row.after();
            const bool failed = HasFatalFailure();
            cleanUp();
            if (failed) return;
        }
    }

    // A read of the left account on its way as it is left: the chats list
    // that comes after the next account signed in is not shown to it.
    {
        SCOPED_TRACE("the chats list of the account left");
        first();
        held.clear();
        QCoro::waitFor(store->start());
        ASSERT_TRUE(open(1180));
        hold("GET", QStringLiteral("/api/chats"));
        // The task is stored and not awaited, since it cannot end while its reply is kept. It is
        // awaited further down, once that reply has gone.
        QCoro::Task<void> asked = store->loadChats();
        ASSERT_TRUE(waitUntil([&] { return heldCount("GET", QStringLiteral("/api/chats")) >= 1; }));
        // Emptied so that the next account's own chats list is answered; the reply already kept
        // stays kept. With the name still in place leaveNow() would not see the chat b1 and would
        // fail.
        held.clear();
        next(false);
        leaveNow(Leave::signOut);
        if (HasFatalFailure()) return cleanUp();
        ASSERT_EQ(store->chats().size(), 1);
        while (heldCount("GET", QStringLiteral("/api/chats")) > 0) ASSERT_TRUE(release("GET", QStringLiteral("/api/chats")));
        // When the old read has ended its result has been dealt with, so the check that follows
        // cannot come too early. The list it brought has a1, and b1 must still be the one chat.
        QCoro::waitFor(std::move(asked));
        pump();
        ASSERT_EQ(store->chats().size(), 1) << "the store";
        EXPECT_EQ(store->chats()[0].id, QStringLiteral("b1")) << "the store";
        cleanUp();
    }

    // The payments of the left key, asked for on its settings page, come
    // after the next account signed in: filed by no one, and the next key's
    // card shows its own.
    {
        SCOPED_TRACE("the payments of the account left");
        first();
        held.clear();
        QCoro::waitFor(store->start());
        ASSERT_TRUE(open(1180));
        hold("GET", QStringLiteral("/api/payments"));
        store->go(Page::settings);
        ASSERT_TRUE(waitUntil([&] { return heldCount("GET", QStringLiteral("/api/payments")) == 1; }));
        // The next account is shown another page: nothing of it reads the
        // payments before the left one's reply comes.
        store->go(Page::code);
        pump();
        next(false);
        leaveNow(Leave::signOut);
        if (HasFatalFailure()) return cleanUp();
        // Still one kept reply, so what release() sends below is the read of the left key and not
        // one of the next account.
        ASSERT_EQ(heldCount("GET", QStringLiteral("/api/payments")), 1);
        QSignalSpy taken(&store->payments(), &PaymentsRecord::changed);
        ASSERT_TRUE(release("GET", QStringLiteral("/api/payments")));
        ASSERT_TRUE(waitUntil([&] { return taken.count() > 0 && !store->payments().loading(); }))
            << "the reply was never taken";
        // The record must end as if nothing had been read: no payments, as those that came belong
        // to another key, and no failure either, as the read itself was answered.
        EXPECT_FALSE(store->payments().payments().has_value()) << "the store";
        EXPECT_FALSE(store->payments().failed()) << "the store";

        held.clear();
        store->go(Page::settings);
        ASSERT_TRUE(waitUntil([&] {
            pump();
            return keyInUseCard() && keyInUseCard()->pay() && !store->payments().loading();
        })) << "the next key's payments never came";
        // The -1 stands for a missing field, so a 0 here is a value the service sent. The payments
        // of the left key would give 700.
        EXPECT_EQ((*keyInUseCard()->pay())["received"].num().value_or(-1), 0) << "the card";
        EXPECT_TRUE((*keyInUseCard()->pay())["items"].array().isEmpty()) << "the card";
        EXPECT_TRUE(keyInUseCard()->emptyLine()->isVisible()) << "the card";
        EXPECT_FALSE(keyInUseCard()->failureLine()->isVisible()) << "the card";
        cleanUp();
    }
}


// ---- The chats: the chat record and the chats list -----------------------
//
// The service double keeps the chats as a service would, a save taking
// effect when its reply goes; the window writes through the composer and
// the side panel's and the data card's controls.
TEST_F(ListReply, ChatsListPairs) {
    struct StoredChat {
        QString title;
        double created = 0;
        double updated = 0;
        QJsonArray messages;
    };
    // A QMap goes through its keys in order, so the double lists "c" before "other" whatever their
    // dates. The order the rows expect, newest first, has to be made by the client.
    QMap<QString, StoredChat> service;
    const auto idOf = [](const RecordedRequest& r) {
        // Takes the part after "/api/chats/" and undoes its percent encoding, the reverse of what
        // releaseSave() does to build the path.
        return QUrl::fromPercentEncoding(r.pathOnly().mid(int(qstrlen("/api/chats/"))));
    };
    const auto store_ = [&](const RecordedRequest& r) {
        const QJsonObject b = r.json();
        // Replaces the whole chat, title included, and creates it if it is not there. A save built
        // before a rename therefore brings the old title back, and one that comes after a deletion
        // would bring the chat back; rows below rest on both.
        service[idOf(r)] = {b["title"].toString(), b["created"].toDouble(), b["updated"].toDouble(),
                            b["messages"].toArray()};
    };
    // "PUT *" holds every save.
    const auto isHeld = [&](const RecordedRequest& r) {
        // The second form, "PUT *", matches a method at whatever path. A row needs it to hold the
        // save of a chat whose id it does not know yet.
        return held.contains(r.method + ' ' + r.pathOnly()) || held.contains(r.method + " *");
    };
    // Takes the place of the fixture's predicate, which knows exact paths alone. The PUT handler
    // asks the same function, so a save whose reply is kept is not stored on arrival either.
    svc.holdAnswers(isHeld);
    svc.on("GET", "/api/chats", [&](const RecordedRequest&) {
        QJsonArray items;
        for (auto it = service.cbegin(); it != service.cend(); ++it)
            items.append(QJsonObject{{"id", it.key()},
                                     {"title", it->title},
                                     {"createdAt", it->created},
                                     {"updatedAt", it->updated}});
        return Answer::json(200, QJsonObject{{"items", items}});
    });
    svc.onPrefix("GET", "/api/chats/", [&](const RecordedRequest& r) {
        const auto it = service.constFind(idOf(r));
        if (it == service.cend()) return Answer::json(404, QByteArray(R"({"error":"not_found"})"));
        return Answer::json(200, QJsonObject{{"title", it->title},
                                             {"created", it->created},
                                             {"updated", it->updated},
                                             {"messages", it->messages}});
    });
    // A save the service takes slowly is stored when its reply goes.
    bool refuseSaves = false;
    svc.onPrefix("PUT", "/api/chats/", [&](const RecordedRequest& r) {
        if (refuseSaves) return Answer::json(400, QByteArray(R"({"error":"bad_request","message":"No"})"));
        // A held save is left out here and stored by releaseSave() as its reply goes. Sending such
        // a reply with releaseAnswer() answers the client without storing the chat, as the
        // clean-up of a row does.
        if (!isHeld(r)) store_(r);
        return Answer::json(200, QByteArray("{}"));
    });
    svc.onPrefix("DELETE", "/api/chats/", [&](const RecordedRequest& r) {
        service.remove(idOf(r));
        return Answer::json(200, QByteArray("{}"));
    });
    svc.onPrefix("PATCH", "/api/chats/", [&](const RecordedRequest& r) {
        const auto it = service.find(idOf(r));
        if (it == service.end()) return Answer::json(404, QByteArray(R"({"error":"not_found"})"));
        // Takes effect at once, even with a save of the same chat kept back. That lets a row have
        // the new title in place before an older save is stored over it.
        it->title = r.json()["title"].toString();
        return Answer::json(200, QByteArray("{}"));
    });
    const auto event = [](const QJsonObject& o) {
        return "data: " + QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n\n";
    };
    const auto delta = [&](const char* text) {
        return event({{"type", "content_block_delta"},
                      {"index", 0},
                      {"delta", QJsonObject{{"type", "text_delta"}, {"text", text}}}});
    };
    const Answer whole = Answer::stream({delta("answer"), event({{"type", "message_stop"}})});
    // An answer that stops coming after its first words, until the user stops it.
    Answer part = Answer::stream({delta("part")});
    // Stalls after its one chunk, and no message_stop follows, so the turn ends when the user
    // stops it, for example by opening another chat.
    part.stallAfterChunk = 0;
    svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":""})")));
    svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":5,"scope":"u1"})")));
    svc.on("GET", "/api/account/security", Answer::json(200, QByteArray(R"({"logins":[]})")));
    svc.on("GET", "/api/account/keys", Answer::json(200, QByteArray(R"({"items":[]})")));

    // Sends the oldest kept reply to a save of `chat`, stored as it goes.
    const auto releaseSave = [&](const QString& chat) {
        const QByteArray path = "/api/chats/" + QUrl::toPercentEncoding(chat);
        const auto index = [&] {
            for (int i = 0; i < svc.answersKept(); ++i)
                if (svc.keptRequest(i).method == "PUT" && svc.keptRequest(i).pathOnly() == path) return i;
            return -1;
        };
        if (!waitUntil([&] { return index() >= 0; })) return false;
        // Stored before the reply goes, so that whatever the client does on hearing it finds the
        // chat as saved.
        store_(svc.keptRequest(index()));
        svc.releaseAnswer(index());
        return true;
    };
    const auto listsKept = [&] {
        // The whole path is compared, so reads of single chats, whose paths go on after
        // "/api/chats", are not counted.
        int n = 0;
        for (int i = 0; i < svc.answersKept(); ++i)
            if (svc.keptRequest(i).method == "GET" && svc.keptRequest(i).pathOnly() == "/api/chats") ++n;
        return n;
    };
    // The reload the window's activation sends, kept back by the double.
    const auto reloadHeld = [&] {
        hold("GET", QStringLiteral("/api/chats"));
        store->refreshOnActivation();
        return waitUntil([&] { return listsKept() == 1; });
    };
    const auto releaseLists = [&] {
        // Watched from before the release; the row goes on once the store has told of a change,
        // and so after it has dealt with the list.
        QSignalSpy told(store.get(), &Store::chatsChanged);
        if (!release("GET", QStringLiteral("/api/chats"))) return false;
        return waitUntil([&] { return told.count() > 0; });
    };

    // The visible list is the one the user sees and clicks. In the narrow window that is the list
    // in the menu sheet, so pick() and panelIds() serve both layouts.
    const auto panel = [&]() -> ChatsList* {
        for (ChatsList* l : root->findChildren<ChatsList*>())
            if (l->isVisible()) return l;
        return nullptr;
    };
    const auto panelIds = [&] {
        QStringList ids;
        if (ChatsList* l = panel())
            for (int i = 0; i < l->rowCount(); ++i) ids << l->rowId(i);
        return ids;
    };
    const auto pick = [&](const QString& chat) {
        ChatsList* l = panel();
        ASSERT_TRUE(l);
        const int row = l->rowOf(chat);
        ASSERT_GE(row, 0) << "the panel does not list " << chat.toStdString();
        // The row is scrolled into view first, and its rectangle is asked for again for the click,
        // since scrolling can move it.
        RealInput::scrollTo(l, l->rowRect(row).toAlignedRect());
        RealInput::click(l, l->rowRect(row).center().toPoint());
        pump();
        // Both conditions are asked for, because the session can already name the chat while its
        // messages are still being read.
        ASSERT_TRUE(waitUntil([&] { return store->session().currentId() == chat && !store->chatLoading(); }));
        pump();
    };
    const auto dataCard = [&]() -> DataCard* {
        store->go(Page::settings, "data");
        DataCard* card = nullptr;
        waitUntil([&] {
            pump();
            card = root->findChild<DataCard*>();
            return card && card->isVisible();
        });
        // Gives back what the last look found, so it can be null when the card did not come. Rows
        // assert it before they use it.
        return card;
    };
    const auto composer = [&]() -> Composer* {
        auto* view = root ? root->findChild<ChatView*>() : nullptr;
        if (!view) return nullptr;
        // A new chat is written on its own screen and an open one in the composer at the bottom.
        // The composer is therefore asked for at each message, as the one used for the first need
        // not be the one for the second.
        if (view->showsNewChat()) return view->newChatScreen() ? view->newChatScreen()->composer() : nullptr;
        return view->bottomComposer() ? view->bottomComposer()->composer() : nullptr;
    };
    // Types a message, sends it with Return and waits for its answer.
    const auto say = [&](const QString& text) {
        Composer* c = composer();
        ASSERT_TRUE(c && c->field());
        // A turn adds two messages, the question and its answer, so a chat of two is done at four
        // and a new one at two. The save of the turn is not waited for, which lets a row write
        // again while that save is held.
        const qsizetype before = store->messages().size();
        type(c->field(), text);
        RealInput::key(c->field(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] {
            return !store->running() && store->messages().size() == before + 2 &&
                   store->messages().last().text == "answer";
        })) << "the answer to " << text.toStdString() << " never came";
        pump();
    };
    // Types a question and sends it with Return; its answer's first words
    // come and no more.
    const auto askPart = [&](const QString& text) {
        // Changes what the double answers from here on; the loop puts the whole answer back before
        // the next row.
        svc.on("POST", "/api/messages", part);
        Composer* c = composer();
        ASSERT_TRUE(c && c->field());
        type(c->field(), text);
        RealInput::key(c->field(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] {
            return store->running() && !store->messages().isEmpty() && store->messages().last().text == "part";
        })) << "the answer to " << text.toStdString() << " never began";
        pump();
    };
    // The chat the row made, for the list's expectations ("+").
    QString made;
    // The last question and answer the service holds of `chat`.
    const auto lastTurnAt = [&](const QString& chat) {
        QStringList turn;
        const QJsonArray messages = service.value(chat).messages;
        // Takes the last two messages, or fewer when there are not two: with four the loop starts
        // at 2, with one at 0. A chat the service does not know has none and gives an empty text.
        for (qsizetype i = std::max<qsizetype>(0, messages.size() - 2); i < messages.size(); ++i)
            turn << messages[i]["content"].toString();
        return turn.join(QStringLiteral(" | ")).toStdString();
    };
    // The stopped turn has closed and its save has reached the service.
    const auto turnSaved = [&](const QString& chat) {
        // Both are asked, because a turn that still runs has no save of its end yet and saving()
        // alone could be false too early.
        return waitUntil([&] { return !store->running() && !store->session().saving(chat); });
    };
    // Lists compared as text, so that a failure reads.
    const auto joined = [](const QStringList& list) { return list.join(QStringLiteral(", ")).toStdString(); };
    const auto userTexts = [&](const QList<Message>& list) {
        QStringList out;
        for (const Message& m : list)
            if (m.role == Message::Role::user) out << m.text;
        return joined(out);
    };
    const auto storedUserTexts = [&](const QJsonArray& list) {
        QStringList out;
        for (const QJsonValue& v : list)
            if (v["role"].toString() == "user") out << v["content"].toString();
        return joined(out);
    };
    const auto turn = [](const QString& id, const QString& text, double at) {
        // The ids are built from the letters given, "u-z" and "a-z" for "z", so the turns of the
        // two starting chats do not share ids.
        return QJsonArray{QJsonObject{{"id", "u-" + id}, {"role", "user"}, {"content", text}, {"createdAt", at}},
                          QJsonObject{{"id", "a-" + id},
                                      {"role", "assistant"},
                                      {"content", "answer"},
                                      {"status", "done"},
                                      {"createdAt", at}}};
    };

    const struct Row {
        const char* name;
        // Plays the row through the window, up to the end the row checks.
        std::function<void()> play;
        // The chats the window, the store and the service hold at the end,
        // newest first.
        QStringList chats;
        // The open chat's turns, as the window shows them and the service
        // holds them; none when the row leaves no chat open.
        QStringList turns;
    } rows[] = {
        {"a chat opened again while its first save is out and the second waits",
         [&] {
             pick("c");
             hold("PUT", QStringLiteral("/api/chats/c"));
             say("one");
             ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the first save never went out";
             say("two");
             // The service has stored neither save yet, so it would give "c" back with "zero"
             // alone. The chat opened again must still have the turns on their way, and the third
             // save must carry all of them.
             pick("other");
             pick("c");
             ASSERT_TRUE(releaseSave("c"));
             ASSERT_TRUE(releaseSave("c")) << "the second save never went out";
             say("three");
             ASSERT_TRUE(releaseSave("c")) << "the third save never went out";
             ASSERT_TRUE(waitUntil([&] { return !store->session().saving("c"); }));
             const QList<QJsonObject> saves = [&] {
                 QList<QJsonObject> out;
                 for (const RecordedRequest& r : svc.requestsTo("PUT", "/api/chats/c")) out << r.json();
                 return out;
             }();
             ASSERT_EQ(saves.size(), 3);
             EXPECT_EQ(storedUserTexts(saves.last()["messages"].toArray()), "zero, one, two, three")
                 << "the third save";
         },
         {"c", "other"},
         {"zero", "one", "two", "three"}},
        {"a chat opened again while its only save is taken slowly",
         [&] {
             pick("c");
             hold("PUT", QStringLiteral("/api/chats/c"));
             say("one");
             ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the save never went out";
             pick("other");
             pick("c");
             // The reply to the save comes to a chat that was closed and opened again in between.
             // The next save has to be built from both turns, or "one" would be lost at the
             // service.
             ASSERT_TRUE(releaseSave("c"));
             say("two");
             ASSERT_TRUE(releaseSave("c")) << "the second save never went out";
             ASSERT_TRUE(waitUntil([&] { return !store->session().saving("c"); }));
         },
         {"c", "other"},
         {"zero", "one", "two"}},
        {"a chat renamed while its first save is out and the second waits",
         [&] {
             pick("c");
             hold("PUT", QStringLiteral("/api/chats/c"));
             say("one");
             ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the first save never went out";
             say("two");
             store->rename("c", "Renamed");
             ASSERT_TRUE(waitUntil([&] { return service.value("c").title == "Renamed"; })) << "the rename never ended";
             // The first save was built with the old title and, stored now, overwrites "Renamed".
             // The second goes out after it and has to carry the new title.
             ASSERT_TRUE(releaseSave("c"));
             ASSERT_TRUE(releaseSave("c")) << "the second save never went out";
             ASSERT_TRUE(waitUntil([&] { return !store->session().saving("c"); }));
             EXPECT_EQ(service.value("c").title, "Renamed") << "the service";
             EXPECT_EQ(store->chats().value(0).title, "Renamed") << "the store";
         },
         {"c", "other"},
         {"zero", "one", "two"}},
        {"a chat renamed while its only save, built before, is out",
         [&] {
             pick("c");
             hold("PUT", QStringLiteral("/api/chats/c"));
             say("one");
             ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the save never went out";
             store->rename("c", "Renamed");
             ASSERT_TRUE(waitUntil([&] { return service.value("c").title == "Renamed"; })) << "the rename never ended";
             // The service applies the save taken before the rename after it.
             ASSERT_TRUE(releaseSave("c"));
             // Nothing more is written in this row, so the client has to send this save of itself
             // to put the title right. Without it the service would end on "Chat", the title in
             // the save just stored.
             ASSERT_TRUE(releaseSave("c")) << "no save carried the new title after the old one";
             ASSERT_TRUE(waitUntil([&] { return !store->session().saving("c"); }));
             EXPECT_EQ(service.value("c").title, "Renamed") << "the service";
             EXPECT_EQ(store->chats().value(0).title, "Renamed") << "the store";
         },
         {"c", "other"},
         {"zero", "one"}},
        {"a chat opened again after its save failed for good",
         [&] {
             pick("c");
             // The double refuses the save with 400 and stores nothing, so "one" exists in the
             // client alone. It has to last while another chat is opened, and reaches the service
             // with the next save.
             refuseSaves = true;
             say("one");
             ASSERT_TRUE(toastIs(L("Could not save the chat"), false)) << "the failure was not told";
             ASSERT_TRUE(waitUntil([&] { return !store->session().saving("c"); }));
             refuseSaves = false;
             pick("other");
             pick("c");
             say("two");
             ASSERT_TRUE(waitUntil([&] { return !store->session().saving("c"); }));
         },
         {"c", "other"},
         {"zero", "one", "two"}},
        {"a chat created while the list's reload is on its way",
         [&] {
             ASSERT_TRUE(reloadHeld());
             say("new");
             // By now the service has the new chat, but the list was read before and lacks it. The
             // list is released after the save has ended, so no open save is there to speak for
             // the chat.
             ASSERT_TRUE(waitUntil([&] { return !store->session().saving(*store->session().currentId()); }));
             ASSERT_TRUE(releaseLists());
         },
         {"*", "other", "c"},
         {"new"}},
        {"a chat created, its first save still out as the list's reload is asked for",
         [&] {
             // The chat gets its id when it is created, so the path of its save cannot be named in
             // advance and all saves are held.
             hold("PUT", "*");
             say("new");
             ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the save never went out";
             // The list is read while the service does not know the chat, and comes while its save
             // is still kept. That it is not in the list must not be taken for a deletion.
             ASSERT_TRUE(reloadHeld());
             ASSERT_TRUE(releaseLists());
             pump();
             EXPECT_TRUE(panelIds().contains(*store->session().currentId())) << "the chat left the panel";
             ASSERT_TRUE(releaseSave(*store->session().currentId()));
             ASSERT_TRUE(waitUntil([&] { return !store->session().saving(*store->session().currentId()); }));
         },
         {"*", "other", "c"},
         {"new"}},
        {"a chat created, its answer still coming as the list's reload is asked for",
         [&] {
             // Holds the answer itself, so the turn is not finished and its save has not been made
             // when the list is read. The panel must keep the chat on the strength of the open
             // turn.
             hold("POST", QStringLiteral("/api/messages"));
             Composer* c = composer();
             ASSERT_TRUE(c && c->field());
             type(c->field(), "new");
             RealInput::key(c->field(), Qt::Key_Return);
             ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the question never went out";
             ASSERT_TRUE(reloadHeld());
             ASSERT_TRUE(releaseLists());
             pump();
             EXPECT_TRUE(panelIds().contains(*store->session().currentId())) << "the chat left the panel";
             ASSERT_TRUE(release("POST", QStringLiteral("/api/messages")));
             ASSERT_TRUE(waitUntil([&] { return !store->running(); })) << "the answer never came";
             ASSERT_TRUE(waitUntil([&] { return !store->session().saving(*store->session().currentId()); }));
         },
         {"*", "other", "c"},
         {"new"}},
        {"a chat written to while the list's reload is on its way",
         [&] {
             pick("c");
             // The list has "c" with the date 1, below "other" with 2. The turn written meanwhile
             // moves "c" to the top, where it must stay when that list comes.
             ASSERT_TRUE(reloadHeld());
             say("one");
             ASSERT_TRUE(waitUntil([&] { return !store->session().saving("c"); }));
             ASSERT_TRUE(releaseLists());
         },
         {"c", "other"},
         {"zero", "one"}},
        {"the data copy asked for while a chat's save is out",
         [&] {
             pick("c");
             hold("PUT", QStringLiteral("/api/chats/c"));
             say("one");
             ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the save never went out";
             DataCard* card = dataCard();
             ASSERT_TRUE(card);
             // Asked for while the service still lacks the turn "one". The copy must have it all
             // the same, so it has to be made from what the service holds after the save.
             click(card->downloadButton());
             ASSERT_TRUE(releaseSave("c"));
             ASSERT_TRUE(waitUntil([&] { return card->exportFile().has_value(); })) << "the copy never came";
             QStringList copied;
             for (const QJsonValue& chat : QJsonDocument::fromJson(card->exportFile()->data)["chats"].toArray())
                 if (chat["title"].toString() == "Chat")
                     copied << QString::fromStdString(storedUserTexts(chat["messages"].toArray()));
             EXPECT_EQ(joined(copied), "zero, one") << "the copy";
             // Closes the dialog that the finished copy opens. The row then goes back to the chat,
             // because the checks after it read the transcript.
             DialogKeys::cancel(DialogKeys::waitForDialog());
             store->go(Page::code);
             pump();
         },
         {"c", "other"},
         {"zero", "one"}},
        {"a chat's answer stopped by a click on another chat in the side panel",
         [&] {
             pick("c");
             askPart("one");
             // The click on the other chat is what stops the answer. The words that had come are
             // saved with their question, which makes "c" the newest chat, although "other" is the
             // one open at the end.
             pick("other");
             ASSERT_TRUE(turnSaved("c"));
             EXPECT_EQ(lastTurnAt("c"), "one | part");
         },
         {"c", "other"},
         {"elsewhere"}},
        {"a new chat's first answer stopped by a click on another chat",
         [&] {
             askPart("new");
             // Noted before another chat is opened, since currentId() then names that one. The
             // loop puts this id where the row expects "+".
             made = store->session().currentId().value_or(QString());
             pick("other");
             ASSERT_TRUE(turnSaved(made));
             EXPECT_EQ(lastTurnAt(made), "new | part");
         },
         {"+", "other", "c"},
         {"elsewhere"}},
        {"«Новый чат» pressed while a chat's answer streams",
         [&] {
             pick("c");
             askPart("one");
             NewChatButton* button = nullptr;
             for (NewChatButton* b : root->findChildren<NewChatButton*>())
                 if (b->isVisible()) button = b;
             ASSERT_TRUE(button);
             click(button);
             ASSERT_TRUE(turnSaved("c"));
             EXPECT_EQ(lastTurnAt("c"), "one | part");
             pump();
             // The row ends on an empty new chat, so it lists no turns and the loop leaves out the
             // comparison of messages; that the screen and the store are empty is checked here.
             auto* view = root->findChild<ChatView*>();
             ASSERT_TRUE(view && view->showsNewChat());
             EXPECT_TRUE(store->messages().isEmpty());
         },
         {"c", "other"},
         {}},
        {"a chat opened from the narrow window's menu sheet while another's answer streams",
         [&] {
             pick("c");
             askPart("one");
             // Narrow enough for the chats to move into the menu sheet, where panel() finds the
             // visible list and pick() works on it as before. The width is put back at the end of
             // the row.
             root->resize(600, 780);
             settle();
             IconButton* menu = nullptr;
             for (IconButton* b : root->findChildren<IconButton*>())
                 if (b->isVisible() && b->accessibleName() == "Меню") menu = b;
             ASSERT_TRUE(menu);
             click(menu);
             ASSERT_TRUE(waitUntil([&] { return store->showMenu() && panel(); }));
             pump();
             pick("other");
             ASSERT_TRUE(turnSaved("c"));
             EXPECT_EQ(lastTurnAt("c"), "one | part");
             EXPECT_FALSE(store->showMenu());
             root->resize(1180, 780);
             settle();
         },
         {"c", "other"},
         {"elsewhere"}},
        {"a chat's answer stopped by opening another, then opened again while its save is held",
         [&] {
             pick("c");
             hold("PUT", QStringLiteral("/api/chats/c"));
             askPart("one");
             pick("other");
             ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the save never went out";
             pick("c");
             // Compared while the save is still kept, so the stopped turn cannot have come from
             // the service, which has "zero" alone.
             EXPECT_EQ(userTexts(store->messages()), "zero, one");
             EXPECT_EQ(store->messages().last().text, "part");
             ASSERT_TRUE(releaseSave("c"));
             ASSERT_TRUE(turnSaved("c"));
             EXPECT_EQ(lastTurnAt("c"), "one | part");
         },
         {"c", "other"},
         {"zero", "one"}},
        // A chat of its own: the chats a row deletes stay deleted for the run.
        {"a new chat deleted from the side panel while its first answer streams",
         [&] {
             askPart("new");
             made = store->session().currentId().value_or(QString());
             const QByteArray path = "/api/chats/" + made.toUtf8();
             ChatsList* l = panel();
             ASSERT_TRUE(l);
             const int row = l->rowOf(made);
             ASSERT_GE(row, 0);
             QTest::mouseMove(l, l->rowRect(row).center().toPoint());
             pump();
             RealInput::click(l, l->deleteRect(row).center().toPoint());
             ASSERT_TRUE(waitUntil([&] { return !svc.requestsTo("DELETE", path).isEmpty(); }));
             ASSERT_TRUE(waitUntil([&] { return !store->session().currentId(); }));
             // The stopped turn's save went first, and the deletion after its
             // reply: the deletion is the service's last word.
             QStringList order;
             for (const RecordedRequest& r : svc.requests())
                 if (r.pathOnly() == path) order << QString::fromLatin1(r.method);
             // A save that reached this double after the DELETE would create the chat again, so
             // the order of the two is checked and not just that the chat is gone.
             EXPECT_EQ(joined(order), "PUT, DELETE");
             EXPECT_FALSE(store->running());
             EXPECT_TRUE(store->messages().isEmpty());
         },
         {"other", "c"},
         {}},
        // Last: the chats it deletes stay deleted for the rest of the run.
        {"every chat deleted from the data card while the list's reload is on its way",
         [&] {
             ASSERT_TRUE(reloadHeld());
             DataCard* card = dataCard();
             ASSERT_TRUE(card);
             click(card->deleteButton());
             AskLayer* ask = root->findChild<AskLayer*>();
             ASSERT_TRUE(ask && waitUntil([&] { return ask->shown().has_value(); }));
             pump();
             click(ask->confirmButton());
             // The deletion reads the list again when it is done: that list
             // goes first, the activation's older one after it.
             ASSERT_TRUE(waitUntil([&] { return listsKept() == 2; })) << "the deletion read no list";
             EXPECT_TRUE(service.isEmpty()) << "the service";
             // The negative index takes the newest kept reply, here the empty list read after the
             // deletion. The older one, with both chats in it, goes through releaseLists()
             // afterwards and must not bring them back.
             svc.releaseAnswer(-1);
             ASSERT_TRUE(toastIs(L("Chats deleted"), true)) << "the deletion never ended";
             ASSERT_TRUE(releaseLists());
             pump();
             card = root->findChild<DataCard*>();
             ASSERT_TRUE(card);
             EXPECT_EQ(card->chatsRow()->text().toStdString(),
                       "Чатов: 0. Удаляются здесь и на всех устройствах; память и ключи остаются.")
                 << "the card";
         },
         {},
         {}},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        service.clear();
        refuseSaves = false;
        // "other" has the later date, 2 against 1, so it stands first at the start and a row that
        // writes to "c" moves that one up. Each chat begins with one turn, "elsewhere" or "zero",
        // which tells them apart in the comparisons.
        service["other"] = {"Other", 1, 2, turn("o", "elsewhere", 1)};
        service["c"] = {"Chat", 1, 1, turn("z", "zero", 1)};
        held.clear();
        made.clear();
        svc.on("POST", "/api/messages", whole);
        Account account;
        account.scope = QStringLiteral("u1");
        // The scope is the one the double gives in its account reply, so an account read during a
        // row does not look like a change of account.
        store->setAccount(account);
        store->setPhase(Store::Phase::signedIn);
        // The rows share one store, unlike the settings rows, so a chat the row before left open
        // has to be closed before the next window is made.
        store->newChat();
        root = std::make_unique<AppRoot>(*store);
        root->resize(1180, 780);
        root->show();
        QApplication::setActiveWindow(root.get());
        settle();
        QCoro::waitFor(store->loadChats());
        pump();
        // Makes sure the row starts from the known order. Without it, a list that had not come
        // would show up further on as a failure of something else.
        ASSERT_EQ(joined(panelIds()), "other, c");
        svc.clearRequests();

        row.play();
        const bool fatal = HasFatalFailure();
        if (!fatal) {
            pump();
            // The newest chat: the one the row made, if it made one.
            QStringList expected = row.chats;
            // "*" is the chat open at the end and "+" the one noted in made. They are not the same
            // when a row creates a chat and then opens another, where "*" would name the wrong
            // one.
            for (QString& id : expected) {
                if (id == "*") id = store->session().currentId().value_or(QString());
                if (id == "+") id = made;
            }
            QStringList inStore;
            for (const ChatMeta& c : store->chats()) inStore << c.id;
            EXPECT_EQ(joined(inStore), joined(expected)) << "the store's list";
            EXPECT_EQ(joined(panelIds()), joined(expected)) << "the side panel";
            // The service gives its chats in the order of their ids and the row names them by
            // date, so both are sorted and the comparison is about which chats are there.
            QStringList atService = service.keys();
            QStringList sortedExpected = expected;
            atService.sort();
            sortedExpected.sort();
            EXPECT_EQ(joined(atService), joined(sortedExpected)) << "the service's chats";
            // The chat open at the end is compared in three places: the transcript on screen, the
            // store's messages and what the service has stored. Only the user's questions are
            // compared, as the answers are alike from turn to turn.
            if (!row.turns.isEmpty()) {
                const QString open = store->session().currentId().value_or(QString());
                auto* view = root->findChild<ChatView*>();
                ASSERT_TRUE(view && view->transcript());
                EXPECT_EQ(userTexts(view->transcript()->messages()), joined(row.turns)) << "the window";
                EXPECT_EQ(userTexts(store->messages()), joined(row.turns)) << "the store";
                EXPECT_EQ(storedUserTexts(service.value(open).messages), joined(row.turns)) << "the service";
            }
        }
        held.clear();
        while (svc.answersKept() > 0) svc.releaseAnswer();
        // Saves still under way are let finish before the window goes and the next row fills the
        // service again; a late one would be stored among that row's chats.
        waitUntil([&] { return store->session().savingChats().isEmpty(); });
        root.reset();
        pump();
        store->setChats({});
        if (fatal) return;
    }
}
