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
