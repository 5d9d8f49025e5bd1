// A switch of the extension page pressed twice while the service answers
// the first press only after the second: whatever order the replies come
// in and whichever of them fails, the switch ends on the user's last
// choice (or, when that last write fails, on what the service holds), a
// reply to the superseded press shows nothing and builds nothing again,
// and the service keeps the same choice the switch shows.
#include <QSignalSpy>
#include <functional>

#include "design/t_switch.h"
#include "ext_fixture.h"
#include "extensions/connector_sheet.h"
#include "extensions/connectors_grid.h"
#include "extensions/skills_grid.h"
#include "service/cabinet.h"

namespace {

class LateReply : public ExtFixture {};

}  // namespace

TEST_F(LateReply, ASwitchPressedTwiceEndsOnTheLastChoiceWhateverTheRepliesDo) {
    ExtensionsPage* page = nullptr;
    const QString skill = QStringLiteral("debugging");
    const auto viewerSwitch = [&]() -> QWidget* {
        auto* sheet = this->sheet<SheetFrame>();
        return sheet ? sheet->findChild<TSwitch*>() : nullptr;
    };
    const struct Writer {
        const char* name;
        QString id;
        // Opens the window where the switch is.
        std::function<bool()> open;
        std::function<QWidget*()> control;
        // The notice of a failed write that turned the switch `on`.
        std::function<QString(bool on)> failure;
    } writers[] = {
        {"a skill's switch on its card", skill,
         [&] { return (page = open(1180, "skills")) && page->skills(); },
         [&]() -> QWidget* { return page->skills()->toggleOf(skill); },
         [](bool on) { return on ? L("The skill was not turned on") : L("The skill was not turned off"); }},
        {"a skill's switch in its viewer", skill,
         [&] {
             if (!(page = open(1180, "skills")) || !page->skills()) return false;
             click(page->skills()->card(skill));
             return waitUntil([&] { return viewerSwitch() != nullptr; });
         },
         viewerSwitch,
         [](bool on) { return on ? L("The skill was not turned on") : L("The skill was not turned off"); }},
        {"the connector sheet's switch", QStringLiteral("web"),
         [&] {
             if (!(page = open(1180, "connectors")) || !page->connectors()) return false;
             click(page->connectors()->card("web"));
             return waitUntil([&] { return sheet<ConnectorSheet>() != nullptr; });
         },
         [&]() -> QWidget* {
             auto* s = sheet<ConnectorSheet>();
             return s ? s->onSwitch() : nullptr;
         },
         [](bool) { return QString::fromUtf8("Сервис недоступен"); }},
    };
    const struct Order {
        const char* name;
        // The newest reply the double holds goes first.
        bool newestFirst;
        bool firstFails, secondFails;
    } orders[] = {
        {"the first reply late, the second early", true, false, false},
        {"the first reply late and failed", false, true, false},
        {"the second write failed", false, false, true},
        {"both failed, the second early", true, true, true},
    };

    for (const Writer& w : writers)
        for (const Order& o : orders) {
            SCOPED_TRACE(QString("%1, %2").arg(w.name, o.name).toStdString());
            ext->records.clear();
            for (const Cabinet::Skill& s : Cabinet::shared().skills) ext->records[s.id] = record(s.id, "skill", false);
            ext->records["web"] = record("web", "connector", true, true, 2);
            ext->failing.clear();
            svc.holdAnswers({});
            ASSERT_TRUE(w.open()) << "the switch's window did not open";
            const QByteArray path = ExtRecord::path(w.id).toUtf8();
            const auto on = [&] { return page->ext().item(w.id) && page->ext().item(w.id)->enabled; };
            const bool start = on();
            const qsizetype noticesBefore = toasts.all().size();
            holdWrites(w.id);
            svc.clearRequests();

            // The first press: its reply waits.
            if (o.firstFails) ext->failing << "PUT " + w.id;
            click(w.control());
            ASSERT_TRUE(waitUntil([&] { return on() != start && !svc.requestsTo("PUT", path).isEmpty(); }))
                << "the first press did nothing";
            ext->failing.remove("PUT " + w.id);
            if (o.secondFails) ext->failing << "PUT " + w.id;
            // The second press, shown at once.
            click(w.control());
            ASSERT_TRUE(waitUntil([&] { return on() == start; })) << "the second press was not shown";
            pump();
            const QPointer<QWidget> shown = w.control();
            ASSERT_TRUE(shown);

            // The replies, in the order the row gives, until both writes are answered.
            while (svc.requestsTo("PUT", path).size() < 2 || svc.answersKept() > 0) {
                ASSERT_TRUE(waitUntil([&] { return svc.answersKept() > 0; })) << "a write never went out";
                const int next = o.newestFirst ? svc.answersKept() - 1 : 0;
                const bool superseded = svc.keptRequest(next).json()["enabled"].toBool() != start;
                QSignalSpy told(&page->ext(), &ExtStore::changed);
                ASSERT_TRUE(takeReply(page->ext(), w.id, o.newestFirst)) << "the reply was never taken";
                pump();
                if (!superseded) continue;
                EXPECT_EQ(told.count(), 0) << "the reply to the superseded press was shown";
                EXPECT_EQ(w.control(), shown.data()) << "the reply to the superseded press built the switch again";
                EXPECT_EQ(on(), start) << "the reply to the superseded press undid the last one";
            }

            // The last choice stands, unless its own write failed: then the
            // switch shows what the service holds, and says so.
            const bool expected = o.secondFails ? (o.firstFails ? start : !start) : start;
            if (o.secondFails) EXPECT_TRUE(toastIs(w.failure(start), false));
            ASSERT_TRUE(waitUntil([&] { return !page->ext().writing(w.id); }));
            pump();
            EXPECT_EQ(on(), expected);
            ASSERT_TRUE(w.control());
            EXPECT_EQ(static_cast<TSwitch*>(w.control())->isOn(), expected);
            EXPECT_EQ(ext->records.value(w.id)["enabled"].toBool(), expected)
                << "the service holds another choice than the switch shows";
            // The superseded press's failure is not told: the newer one decides.
            int failures = 0;
            for (qsizetype i = noticesBefore; i < toasts.all().size(); ++i) failures += toasts.all()[i].ok ? 0 : 1;
            EXPECT_EQ(failures, o.secondFails ? 1 : 0);

            svc.holdAnswers({});
            root.reset();
            page = nullptr;
            pump();
        }
}
