// Tab goes round the whole window on every page and every tab of a page: out
// of the page, through the side panel and the top bar, and back, never
// caught in a ring of the page's own controls; and every stop's item (the
// card, row or button the keyboard is on, not the widget that paints it) is
// inside the view, not scrolled under the top bar.
#include <QAccessible>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include "a11y_fixture.h"
#include "chat/transcript.h"
#include "design/icon_button.h"
#include "shell/menu_sheet.h"
#include "shell/side_panel.h"
#include "shell/top_bar.h"
#include "support/widget_probe.h"
#include "window/page_view.h"

using namespace tavlen;

namespace {

QString roundNameOf(QWidget* w) {
    QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    if (!a) return {};
    if (QAccessibleInterface* item = a->focusChild(); item && item != a) return item->text(QAccessible::Name);
    return a->text(QAccessible::Name);
}

// The stops of the window now: the controls Tab reaches, and the buttons the
// transcript steps through.
int roundStops(QWidget* root) {
    int n = 0;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) continue;
        ++n;
        if (auto* t = qobject_cast<Transcript*>(w)) n += int(t->visibleButtons().size());
    }
    return n;
}

template <class T>
bool roundInside(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (qobject_cast<T*>(p)) return true;
    return false;
}

struct RoundCase {
    const char* name;
    Page page;
    const char* sub;
    // The tab's pill, pressed by Space to reach the tab, when not empty.
    const char* pill = "";
};

const RoundCase kRounds[] = {
    {"chat", Page::code, ""},
    {"library", Page::library, ""},
    {"extensions: plugins", Page::extensions, ""},
    {"extensions: connectors", Page::extensions, "connectors"},
    {"extensions: skills", Page::extensions, "skills"},
    {"overview", Page::overview, ""},
    {"history", Page::history, ""},
    {"connect", Page::connect, ""},
    {"models", Page::models, ""},
    {"merge", Page::merge, ""},
    {"faq", Page::faq, ""},
    {"settings: account and keys", Page::settings, ""},
    {"settings: own providers", Page::settings, "providers"},
    {"settings: security", Page::settings, "security"},
    {"settings: data", Page::settings, "data"},
    // The same tabs reached by Space on their pill, the focus left on it.
    {"settings: own providers by its pill", Page::settings, "", "Свои провайдеры"},
    {"settings: security by its pill", Page::settings, "", "Безопасность"},
    {"settings: account and keys by its pill", Page::settings, "security", "Аккаунт и ключи"},
};

}  // namespace

class TabRound : public A11yFixture {
protected:
    // Presses Tab where the focus is; the name of where it went.
    static QWidget* tab(QWidget* root) {
        QWidget* f = QApplication::focusWidget();
        QTest::keyClick(f ? f : root, Qt::Key_Tab);
        settle();
        return QApplication::focusWidget();
    }
};

TEST_F(TabRound, TabGoesRoundTheWholeWindowFromEveryPage) {
    for (const RoundCase& c : kRounds) {
        SCOPED_TRACE(c.name);
        store = std::make_unique<Store>();
        auto root = demoWindow("1", 1180);
        store->go(c.page, QString::fromUtf8(c.sub));
        settle();
        auto* pages = root->findChild<PageView*>();
        ASSERT_TRUE(pages);
        QWidget* page = pages->page();
        ASSERT_TRUE(page);
        const int limit = 2 * roundStops(root.get());
        // The last press was a key: the focus is the keyboard's from here.
        QTest::keyClick(root.get(), Qt::Key_Shift);

        // Into the page, to its pill when the tab is reached by it.
        const QString pill = QString::fromUtf8(c.pill);
        QPointer<QWidget> start;
        for (int i = 0; i < limit && !start; ++i) {
            QWidget* f = tab(root.get());
            ASSERT_TRUE(f) << "Tab left nothing with the focus";
            if (page->isAncestorOf(f) && (pill.isEmpty() || roundNameOf(f) == pill)) start = f;
        }
        ASSERT_TRUE(start) << "Tab never came into the page";
        if (!pill.isEmpty()) {
            QTest::keyClick(start, Qt::Key_Space);
            settle();
            ASSERT_TRUE(settleUntil([&] { return QApplication::focusWidget() == start; }, 20000))
                << "the pill lost the focus";
        }

        // Round the window and back to where it started.
        QStringList walked{roundNameOf(start)};
        bool left = false, side = false, top = false, back = false;
        for (int i = 0; i < limit && !back; ++i) {
            QWidget* f = tab(root.get());
            ASSERT_TRUE(f) << "Tab left nothing with the focus";
            const QString name = roundNameOf(f);
            walked << name;
            left = left || !page->isAncestorOf(f);
            side = side || roundInside<SidePanel>(f);
            top = top || roundInside<TopBar>(f);
            back = f == start && left;
            const QRect item = WidgetProbe::focusItemInWindow(f), shown = WidgetProbe::shownInWindow(f);
            EXPECT_TRUE(shown.contains(item) || (item.height() > shown.height() && shown.intersects(item)))
                << "the focused item of " << name.toStdString() << " (" << f->metaObject()->className() << ") at "
                << item.y() << "…" << item.bottom() << " is not inside the view " << shown.y() << "…"
                << shown.bottom();
        }
        EXPECT_TRUE(left && side && top && back)
            << "Tab did not go round the window (out " << left << ", side panel " << side << ", top bar " << top
            << ", back " << back << ") in " << limit << " presses: " << walked.join(" | ").toStdString();
    }
}

// The narrow window's menu sheet, opened by keys, holds the keyboard: Tab
// and Shift+Tab go round its own controls (each in view) and never reach the
// page behind the scrim; Escape closes it and the keyboard is back on the
// menu button.
TEST_F(TabRound, TabGoesRoundInsideTheNarrowWindowsMenuSheet) {
    for (const int width : {700, 400}) {
        SCOPED_TRACE(width);
        store = std::make_unique<Store>();
        auto root = demoWindow("1", width);
        auto* bar = root->findChild<TopBar*>();
        ASSERT_TRUE(bar && bar->menuButton()->isVisible());
        QTest::keyClick(root.get(), Qt::Key_Shift);
        for (int i = 0; i < 2 * roundStops(root.get()) && QApplication::focusWidget() != bar->menuButton(); ++i)
            tab(root.get());
        ASSERT_EQ(QApplication::focusWidget(), bar->menuButton()) << "Tab never reached the menu button";
        QTest::keyClick(bar->menuButton(), Qt::Key_Space);
        ASSERT_TRUE(settleUntil([&] { return root->findChild<MenuSheet*>() != nullptr; }));
        QPointer<MenuSheet> sheet = root->findChild<MenuSheet*>();
        QPointer<QWidget> start = QApplication::focusWidget();
        ASSERT_TRUE(start && sheet->isAncestorOf(start))
            << "the focus stayed on " << roundNameOf(start).toStdString() << " behind the sheet";

        for (const Qt::Key k : {Qt::Key_Tab, Qt::Key_Backtab}) {
            const int limit = 2 * roundStops(sheet);
            QStringList walked{roundNameOf(start)};
            bool back = false;
            int stops = 0;
            for (int i = 0; i < limit && !back; ++i) {
                QTest::keyClick(QApplication::focusWidget(), k);
                settle();
                QWidget* f = QApplication::focusWidget();
                ASSERT_TRUE(f) << "Tab left nothing with the focus";
                walked << roundNameOf(f);
                EXPECT_TRUE(sheet->isAncestorOf(f)) << "Tab left the sheet for " << roundNameOf(f).toStdString();
                const QRect item = WidgetProbe::focusItemInWindow(f), shown = WidgetProbe::shownInWindow(f);
                EXPECT_TRUE(shown.contains(item)) << roundNameOf(f).toStdString() << " is not in view";
                back = f == start;
                ++stops;
            }
            EXPECT_TRUE(back && stops > 5) << "Tab did not go round the sheet in " << limit
                                           << " presses: " << walked.join(" | ").toStdString();
        }

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(QApplication::focusWidget(), bar->menuButton())
            << "the focus is on " << roundNameOf(QApplication::focusWidget()).toStdString();
        EXPECT_TRUE(bar->menuButton()->focusRingShown());
        ASSERT_TRUE(settleUntil([&] { return !store->showMenu() && !sheet; })) << "Escape left the sheet open";
        EXPECT_EQ(QApplication::focusWidget(), bar->menuButton());
    }
}
