// The security and data tabs of the settings page from the demo data,
// rendered whole at the widths users meet and in both themes.
#include <QScrollArea>

#include "design/menus.h"
#include "settings/limit_card.h"
#include "settings/logins_card.h"
#include "settings/memory_card.h"
#include "settings/settings_page.h"
#include "settings/settings_state.h"
#include "card_fixture.h"

using namespace tavlen;

// Renders settings cards in both themes at several widths and saves each picture with shoot(). The
// first test builds the whole page from demo data, waits for its security report and also fails if
// a visible widget sticks out of its parent. The second drives the memory editor over its limit,
// then shows three cards whose loads failed. Routes, tab and state flags are set before the
// widgets that use them are built.
class SettingsCardShots : public CardFixture {};

TEST_F(SettingsCardShots, SecurityAndDataTabsWhole) {
    startDemo();
    for (const char* theme : {"light", "dark"}) {
        setTheme(theme);
        for (const char* tab : {"security", "data"}) {
            for (int width : {1180, 900, 768, 640, 400}) {
                // The tab is chosen in the store before the page exists, so the page opens on it.
                store->go(Page::settings, QString::fromLatin1(tab));
                QWidget root;
                root.resize(width, 2200);
                Breakpoints::set(&root, width);
                Menus menus;
                auto* page = new SettingsPage(*store, menus, &root);
                page->setGeometry(root.rect());
                root.show();
                // Both tabs wait for the security report, so no picture is taken before it is in.
                ASSERT_TRUE(wait([&] {
                    pump();
                    return !page->state().sec().has_value() ? false : true;
                }));
                pump();
                QStringList out;
                for (QWidget* w : page->cards()->findChildren<QWidget*>()) {
                    if (!w->isVisibleTo(&root) || w->width() <= 0 || w->height() <= 0) continue;
                    const QRect g = w->geometry();
                    // right() is left + width - 1, so in a parent 400 wide the last inner pixel is
                    // 399. A right edge of 400, one pixel over, still passes; 401 is reported.
                    if (g.left() < 0 || g.right() >= w->parentWidget()->width() + 1)
                        out << QString("%1 %2..%3 of %4")
                                   .arg(w->metaObject()->className())
                                   .arg(g.left())
                                   .arg(g.right())
                                   .arg(w->parentWidget()->width());
                }
                EXPECT_TRUE(out.isEmpty()) << tab << " " << width << ": " << out.join("; ").toStdString();
                shoot(root, QString("settings-%1-%2-%3").arg(tab, theme).arg(width));
            }
        }
    }
}

TEST_F(SettingsCardShots, MemoryEditorPastItsLimitAndFailedLoads) {
    signIn();
    // The text is 35 characters long against a limit of 30, and the line typed below adds 11 more
    // with its break.
    svc.on("GET", "/api/memory",
           Answer::json(200, QByteArray(R"({"text":"- Пишу на Go\n- Люблю краткие ответы","max":30})")));
    for (const char* theme : {"light", "dark"}) {
        setTheme(theme);
        for (int width : {900, 400}) {
            Window w(*store, width, 900);
            auto* card = w.hold(new MemoryCard(*store));
            ASSERT_TRUE(wait([&] { return card->state() == MemoryCard::State::viewing; }));
            pump();
            click(card->editButton());
            ASSERT_TRUE(card->editor()) << theme << " " << width;
            card->editor()->editor()->setFocus();
            // Ctrl+End moves the cursor behind the last fact, so the new line is appended wherever
            // the cursor stood.
            QTest::keyClick(card->editor()->editor(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(card->editor()->editor(), Qt::Key_Return);
            // Cyrillic letters have no key codes here, so each one travels as the text of an
            // unknown key.
            for (const QChar c : QString("- Ещё факт")) {
                QTest::sendKeyEvent(QTest::Press, card->editor()->editor(), Qt::Key_unknown, QString(c), {});
                QTest::sendKeyEvent(QTest::Release, card->editor()->editor(), Qt::Key_unknown, QString(c), {});
            }
            pump();
            EXPECT_TRUE(card->countOverLimit());
            shoot(w.root, QString("settings-memory-over-%1-%2").arg(theme).arg(width));
        }
    }
    // Takes the place of the 200 answer for the card built below; the cards in the loop are gone
    // by now.
    svc.on("GET", "/api/memory", Answer::json(503, QByteArray("{}")));
    SettingsState state;
    // The limit and logins cards take their failure from this state, so it is set before they are
    // built.
    state.setSettingsFailed(true);
    state.setSecFailed(true);
    Window w(*store, 900, 700);
    auto* memory = w.hold(new MemoryCard(*store));
    w.hold(new LimitCard(*store, state));
    w.hold(new LoginsCard(state));
    // The memory card gets no state and makes its own read, so its failure has to be waited for.
    ASSERT_TRUE(wait([&] { return memory->state() == MemoryCard::State::failed; }));
    pump();
    shoot(w.root, "settings-cards-failed-900");
}
