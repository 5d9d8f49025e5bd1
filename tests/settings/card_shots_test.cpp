// The security and data tabs of the settings page from the demo data,
// rendered whole at the widths users meet and in both themes.
#include <QScrollArea>

#include "design/menus.h"
#include "settings/settings_page.h"
#include "card_fixture.h"

using namespace tavlen;

class SettingsCardShots : public CardFixture {};

TEST_F(SettingsCardShots, SecurityAndDataTabsWhole) {
    startDemo();
    for (const char* theme : {"light", "dark"}) {
        setTheme(theme);
        for (const char* tab : {"security", "data"}) {
            for (int width : {1180, 900, 768, 640, 400}) {
                store->go(Page::settings, QString::fromLatin1(tab));
                QWidget root;
                root.resize(width, 2200);
                Breakpoints::set(&root, width);
                Menus menus;
                auto* page = new SettingsPage(*store, menus, &root);
                page->setGeometry(root.rect());
                root.show();
                ASSERT_TRUE(wait([&] {
                    pump();
                    return !page->state().sec().has_value() ? false : true;
                }));
                pump();
                QStringList out;
                for (QWidget* w : page->cards()->findChildren<QWidget*>()) {
                    if (!w->isVisibleTo(&root) || w->width() <= 0 || w->height() <= 0) continue;
                    const QRect g = w->geometry();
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
