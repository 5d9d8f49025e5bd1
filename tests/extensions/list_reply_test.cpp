// A list read from the service while the user writes: the double keeps back
// the reply to the list (or to the write that comes first), the user's write
// is made and answered, then the kept reply goes. Whatever the list brings,
// the item ends on what the user chose, in the window and at the service;
// a page left with writes still queued sends them, and the page entered
// again shows what they decided.
#include <QSet>
#include <functional>

#include "design/pill.h"
#include "design/t_switch.h"
#include "ext_fixture.h"
#include "extensions/connector_sheet.h"
#include "extensions/connectors_grid.h"
#include "extensions/plugins_grid.h"
#include "extensions/skills_grid.h"
#include "service/cabinet.h"

namespace {

class ListReply : public ExtFixture {
protected:
    void SetUp() override {
        ExtFixture::SetUp();
        svc.holdAnswers([this](const RecordedRequest& r) { return held.contains(r.method + ' ' + r.pathOnly()); });
    }

    // From now on the double keeps back its replies to `method` at `path`.
    void hold(const QByteArray& method, const QString& path) { held.insert(method + ' ' + path.toUtf8()); }
    void holdList() { hold("GET", QStringLiteral("/api/extensions")); }
    // Sends the oldest kept reply to `method` at `path` once it waits.
    bool release(const QByteArray& method, const QString& path) {
        const auto index = [&] {
            for (int i = 0; i < svc.answersKept(); ++i)
                if (svc.keptRequest(i).method == method && svc.keptRequest(i).pathOnly() == path.toUtf8()) return i;
            return -1;
        };
        if (!waitUntil([&] { return index() >= 0; })) return false;
        svc.releaseAnswer(index());
        return true;
    }
    // Waits until the page's store has taken a list it was sent.
    bool releaseList(ExtensionsPage* page) {
        QSignalSpy told(&page->ext(), &ExtStore::changed);
        const qsizetype kept = svc.answersKept();
        if (!release("GET", QStringLiteral("/api/extensions"))) return false;
        return waitUntil([&] { return told.count() > 0 && svc.answersKept() < kept; });
    }

    ExtensionsPage* page() const { return root ? root->findChild<ExtensionsPage*>() : nullptr; }
    // Leaves the Extensions page; true once it has gone.
    bool leave() {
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
    const auto skillSwitch = [&]() -> TSwitch* {
        return page() && page()->skills() ? page()->skills()->toggleOf(skill) : nullptr;
    };
    const auto connectorSwitch = [&]() -> TSwitch* {
        auto* s = sheet<ConnectorSheet>();
        return s ? s->onSwitch() : nullptr;
    };
    const auto written = [&](const QString& id) {
        return waitUntil([&] { return page() && !page()->ext().writing(id); });
    };
    const struct Row {
        const char* name;
        QString id;
        // The state the user leaves the item in.
        bool chosen;
        // Plays the row through the window, up to the end the row checks.
        std::function<void()> play;
        std::function<TSwitch*()> control;
    } rows[] = {
        {"a skill switched off while the page's list is on its way", skill, false,
         [&] {
             ASSERT_TRUE(open(1180, "skills") && skillSwitch());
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
             hold("PUT", ExtStore::path(skill));
             click(skillSwitch());
             click(skillSwitch());
             ASSERT_TRUE(leave());
             // The new page's list is read while the service holds "off",
             // the second write waiting behind the first.
             holdList();
             ExtensionsPage* again = enter("skills");
             ASSERT_TRUE(again);
             ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 2; })) << "the new page asked for no list";
             ASSERT_TRUE(release("PUT", ExtStore::path(skill)));
             ASSERT_TRUE(release("PUT", ExtStore::path(skill))) << "the second write never went out";
             ASSERT_TRUE(written(skill));
             ASSERT_TRUE(releaseList(again));
             ASSERT_TRUE(waitUntil([&] { return skillSwitch() != nullptr; }));
         },
         skillSwitch},
        {"a skill switched off and on, the page left at once: the second write still goes", skill, true,
         [&] {
             ASSERT_TRUE(open(1180, "skills") && skillSwitch());
             hold("PUT", ExtStore::path(skill));
             click(skillSwitch());
             click(skillSwitch());
             ASSERT_TRUE(leave());
             ASSERT_TRUE(release("PUT", ExtStore::path(skill)));
             ASSERT_TRUE(release("PUT", ExtStore::path(skill))) << "the second write never went out";
             held.clear();
             ASSERT_TRUE(waitUntil([&] { return ext->records.value(skill)["enabled"].toBool(); }));
             ASSERT_TRUE(enter("skills"));
             ASSERT_TRUE(waitUntil([&] { return skillSwitch() != nullptr; }));
         },
         skillSwitch},
        {"a plugin switched on, its reply late, one of its skills switched off meanwhile", skill, false,
         [&] {
             ASSERT_TRUE(open(1180) && page()->plugins());
             hold("PUT", ExtStore::path(plugin));
             click(page()->plugins()->toggleOf(plugin));
             ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the plugin's write never went out";
             for (Pill* p : page()->pills())
                 if (p->accessibleName() == L("Skills")) click(p);
             ASSERT_TRUE(waitUntil([&] { return skillSwitch() != nullptr; }));
             click(skillSwitch());
             // It moves at once, not when the plugin's action ends.
             pump();
             EXPECT_FALSE(skillSwitch()->isOn()) << "the switch waited for the plugin";
             ASSERT_TRUE(written(skill));
             ASSERT_TRUE(release("PUT", ExtStore::path(plugin)));
             // The rest of the plugin's skills are switched on.
             ASSERT_TRUE(waitUntil([&] {
                 return ext->records.value("tests")["enabled"].toBool() && !page()->ext().writing("tests");
             })) << "the plugin's skills were not switched";
             const QList<RecordedRequest> puts = svc.requestsTo("PUT", ExtStore::path(skill).toUtf8());
             ASSERT_EQ(puts.size(), 1) << "the plugin wrote the skill the user had switched itself";
         },
         skillSwitch},
        {"a plugin switched on, the page left before its reply: its skills are switched too", plugin, true,
         [&] {
             ASSERT_TRUE(open(1180) && page()->plugins());
             hold("PUT", ExtStore::path(plugin));
             click(page()->plugins()->toggleOf(plugin));
             ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the plugin's write never went out";
             ASSERT_TRUE(leave());
             ASSERT_TRUE(release("PUT", ExtStore::path(plugin)));
             ASSERT_TRUE(waitUntil([&] {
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
        ext->records.clear();
        for (const Cabinet::Skill& s : Cabinet::shared().skills) ext->records[s.id] = record(s.id, "skill", false);
        ext->records[skill] = record(skill, "skill", true);
        ext->records["web"] = record("web", "connector", true, true, 2);
        held.clear();
        svc.clearRequests();

        row.play();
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
        EXPECT_EQ(page()->ext().item(row.id)->enabled, row.chosen) << "the window's store";
        ASSERT_TRUE(row.control());
        EXPECT_EQ(row.control()->isOn(), row.chosen) << "the switch";
        EXPECT_EQ(ext->records.value(row.id)["enabled"].toBool(), row.chosen) << "the service";

        held.clear();
        while (svc.answersKept() > 0) svc.releaseAnswer();
        root.reset();
        pump();
    }
}

// The chats list reloaded as the window becomes active, a chat renamed while
// the list is on its way, or renamed twice with the second rename waiting
// for the first as the list is read: the chat keeps the title the user gave
// last, which the service holds.
TEST_F(ListReply, AChatRenamedWhileTheChatsListIsOnItsWayKeepsItsNewTitle) {
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "a rename waiting as the list is read" : "a rename made after the list was read");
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
        store->setChats({});
        QCoro::waitFor(store->loadChats());
        ASSERT_EQ(store->chats().size(), 1);
        ASSERT_EQ(store->chats()[0].title, "Old");
        svc.clearRequests();

        if (queued) {
            hold("PATCH", QStringLiteral("/api/chats/a"));
            store->rename("a", "First");
            ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the rename never went out";
            store->rename("a", "New");
        }
        hold("GET", QStringLiteral("/api/chats"));
        QSignalSpy told(store.get(), &Store::chatsChanged);
        store->loadChats();
        ASSERT_TRUE(waitUntil([&] { return !svc.requestsTo("GET", "/api/chats").isEmpty(); }));
        if (queued) {
            ASSERT_TRUE(release("PATCH", QStringLiteral("/api/chats/a")));
            ASSERT_TRUE(release("PATCH", QStringLiteral("/api/chats/a"))) << "the second rename never went out";
        } else {
            store->rename("a", "New");
        }
        ASSERT_TRUE(waitUntil([&] { return holds == "New"; })) << "the rename never reached the service";
        pump();
        told.clear();
        ASSERT_TRUE(release("GET", QStringLiteral("/api/chats")));
        ASSERT_TRUE(waitUntil([&] { return told.count() > 0; })) << "the list never came";
        pump();
        ASSERT_EQ(store->chats().size(), 1);
        EXPECT_EQ(store->chats()[0].title, "New") << "the window";
        EXPECT_EQ(holds, "New") << "the service";
        EXPECT_TRUE(waitUntil([&] { return !store->renaming("a"); }));
        held.clear();
    }
}

TEST_F(ListReply, AChatDeletedWhileTheChatsListIsOnItsWayStaysGone) {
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
    store->deleteChat("a");
    ASSERT_TRUE(waitUntil([&] { return store->chats().size() == 1; })) << "the deletion never ended";
    ASSERT_FALSE(exists);
    told.clear();
    ASSERT_TRUE(release("GET", QStringLiteral("/api/chats")));
    ASSERT_TRUE(waitUntil([&] { return told.count() > 0; })) << "the list never came";
    pump();
    ASSERT_EQ(store->chats().size(), 1) << "a list read before the deletion brought the chat back";
    EXPECT_EQ(store->chats()[0].id, "b");
    held.clear();
}

#include <QJsonDocument>
#include <QMap>
#include <QUrl>

#include "chat/bottom_composer.h"
#include "chat/chat_view.h"
#include "chat/composer.h"
#include "chat/composer_field.h"
#include "chat/new_chat_screen.h"
#include "chat/transcript.h"
#include "design/confirm_layer.h"
#include "engine/chat_session.h"
#include "settings/data_card.h"
#include "settings/data_row.h"
#include "shell/chats_list.h"
#include "support/dialog_keys.h"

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
    QMap<QString, StoredChat> service;
    const auto idOf = [](const RecordedRequest& r) {
        return QUrl::fromPercentEncoding(r.pathOnly().mid(int(qstrlen("/api/chats/"))));
    };
    const auto store_ = [&](const RecordedRequest& r) {
        const QJsonObject b = r.json();
        service[idOf(r)] = {b["title"].toString(), b["created"].toDouble(), b["updated"].toDouble(),
                            b["messages"].toArray()};
    };
    // "PUT *" holds every save.
    const auto isHeld = [&](const RecordedRequest& r) {
        return held.contains(r.method + ' ' + r.pathOnly()) || held.contains(r.method + " *");
    };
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
        if (!isHeld(r)) store_(r);
        return Answer::json(200, QByteArray("{}"));
    });
    svc.onPrefix("DELETE", "/api/chats/", [&](const RecordedRequest& r) {
        service.remove(idOf(r));
        return Answer::json(200, QByteArray("{}"));
    });
    const auto event = [](const QJsonObject& o) {
        return "data: " + QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n\n";
    };
    svc.on("POST", "/api/messages",
           Answer::stream({event({{"type", "content_block_delta"},
                                  {"index", 0},
                                  {"delta", QJsonObject{{"type", "text_delta"}, {"text", "answer"}}}}),
                           event({{"type", "message_stop"}})}));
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
        store_(svc.keptRequest(index()));
        svc.releaseAnswer(index());
        return true;
    };
    const auto listsKept = [&] {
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
        QSignalSpy told(store.get(), &Store::chatsChanged);
        if (!release("GET", QStringLiteral("/api/chats"))) return false;
        return waitUntil([&] { return told.count() > 0; });
    };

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
        RealInput::scrollTo(l, l->rowRect(row).toAlignedRect());
        RealInput::click(l, l->rowRect(row).center().toPoint());
        pump();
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
        return card;
    };
    const auto composer = [&]() -> Composer* {
        auto* view = root ? root->findChild<ChatView*>() : nullptr;
        if (!view) return nullptr;
        if (view->showsNewChat()) return view->newChatScreen() ? view->newChatScreen()->composer() : nullptr;
        return view->bottomComposer() ? view->bottomComposer()->composer() : nullptr;
    };
    // Types a message, sends it with Return and waits for its answer.
    const auto say = [&](const QString& text) {
        Composer* c = composer();
        ASSERT_TRUE(c && c->field());
        const qsizetype before = store->messages().size();
        type(c->field(), text);
        RealInput::key(c->field(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] {
            return !store->running() && store->messages().size() == before + 2 &&
                   store->messages().last().text == "answer";
        })) << "the answer to " << text.toStdString() << " never came";
        pump();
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
             ASSERT_TRUE(releaseSave("c"));
             say("two");
             ASSERT_TRUE(releaseSave("c")) << "the second save never went out";
             ASSERT_TRUE(waitUntil([&] { return !store->session().saving("c"); }));
         },
         {"c", "other"},
         {"zero", "one", "two"}},
        {"a chat opened again after its save failed for good",
         [&] {
             pick("c");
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
             ASSERT_TRUE(waitUntil([&] { return !store->session().saving(*store->session().currentId()); }));
             ASSERT_TRUE(releaseLists());
         },
         {"*", "other", "c"},
         {"new"}},
        {"a chat created, its first save still out as the list's reload is asked for",
         [&] {
             hold("PUT", "*");
             say("new");
             ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; })) << "the save never went out";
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
             click(card->downloadButton());
             ASSERT_TRUE(releaseSave("c"));
             ASSERT_TRUE(waitUntil([&] { return card->exportFile().has_value(); })) << "the copy never came";
             QStringList copied;
             for (const QJsonValue& chat : QJsonDocument::fromJson(card->exportFile()->data)["chats"].toArray())
                 if (chat["title"].toString() == "Chat")
                     copied << QString::fromStdString(storedUserTexts(chat["messages"].toArray()));
             EXPECT_EQ(joined(copied), "zero, one") << "the copy";
             DialogKeys::cancel(DialogKeys::waitForDialog());
             store->go(Page::code);
             pump();
         },
         {"c", "other"},
         {"zero", "one"}},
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
        service["other"] = {"Other", 1, 2, turn("o", "elsewhere", 1)};
        service["c"] = {"Chat", 1, 1, turn("z", "zero", 1)};
        held.clear();
        Account account;
        account.scope = QStringLiteral("u1");
        store->setAccount(account);
        store->setPhase(Store::Phase::signedIn);
        store->newChat();
        root = std::make_unique<AppRoot>(*store);
        root->resize(1180, 780);
        root->show();
        QApplication::setActiveWindow(root.get());
        settle();
        QCoro::waitFor(store->loadChats());
        pump();
        ASSERT_EQ(joined(panelIds()), "other, c");
        svc.clearRequests();

        row.play();
        const bool fatal = HasFatalFailure();
        if (!fatal) {
            pump();
            // The newest chat: the one the row made, if it made one.
            QStringList expected = row.chats;
            for (QString& id : expected)
                if (id == "*") id = store->session().currentId().value_or(QString());
            QStringList inStore;
            for (const ChatMeta& c : store->chats()) inStore << c.id;
            EXPECT_EQ(joined(inStore), joined(expected)) << "the store's list";
            EXPECT_EQ(joined(panelIds()), joined(expected)) << "the side panel";
            QStringList atService = service.keys();
            QStringList sortedExpected = expected;
            atService.sort();
            sortedExpected.sort();
            EXPECT_EQ(joined(atService), joined(sortedExpected)) << "the service's chats";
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
        waitUntil([&] { return store->session().savingChats().isEmpty(); });
        root.reset();
        pump();
        store->setChats({});
        if (fatal) return;
    }
}
