// Each page's main task by the keyboard alone: Tab from wherever the focus is
// to the control that does it, every stop on the way named and on screen (a
// page scrolls to the control the keyboard is on), then the key that presses
// it, and the page did what the user asked.
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <functional>

#include "a11y_fixture.h"
#include "support/widget_probe.h"

using namespace tavlen;

namespace {

using WidgetProbe::inView;

QString nameOf(QWidget* w) {
    QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    if (!a) return {};
    // In a painted list the focus is on one of its items: that is what a
    // reader reads.
    if (QAccessibleInterface* item = a->focusChild(); item && item != a) return item->text(QAccessible::Name);
    return a->text(QAccessible::Name);
}

// Whether any widget on screen under `root` is read by `name`.
bool readsAnywhere(QWidget* root, const QString& name) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisible() && nameOf(w).contains(name)) return true;
    return false;
}

struct PageTask {
    const char* name;
    Page page;
    // The control that does the task, by what a reader hears.
    std::function<bool(const QString&)> target;
    Qt::Key press;
    // Whether it was done.
    std::function<bool(Store&, AppRoot&)> done;
    // A key pressed before `press`, as in a painted list whose items the
    // arrows reach after Tab has reached the list.
    Qt::Key first = Qt::Key_unknown;
};

const PageTask kPageTasks[] = {
    // The cards are one painted list: Tab lands on the chosen card, the
    // arrow moves to the next, Space chooses it.
    {"models: choose a model", Page::models,
     [](const QString& n) { return n.endsWith(QStringLiteral(", Выбрана")); }, Qt::Key_Space,
     [](Store&, AppRoot&) {
         const QString n = nameOf(QApplication::focusWidget());
         return n.endsWith(QStringLiteral(", Выбрана")) && !n.startsWith(QStringLiteral("Sonnet 5.5"));
     },
     Qt::Key_Right},
    {"settings: open Security", Page::settings, [](const QString& n) { return n == QStringLiteral("Безопасность"); },
     Qt::Key_Space, [](Store& s, AppRoot&) { return s.subPage() == QStringLiteral("security"); }},
    {"extensions: open Skills", Page::extensions, [](const QString& n) { return n == QStringLiteral("Скилы"); },
     Qt::Key_Space, [](Store& s, AppRoot&) { return s.subPage() == QStringLiteral("skills"); }},
    {"faq: open an answer", Page::faq, [](const QString& n) { return n == QStringLiteral("Что такое Tavlen?"); },
     Qt::Key_Return,
     [](Store&, AppRoot&) {
         QWidget* f = QApplication::focusWidget();
         QAccessibleInterface* a = f ? QAccessible::queryAccessibleInterface(f) : nullptr;
         return a && a->state().expanded;
     }},
    {"history: next page", Page::history, [](const QString& n) { return n == QStringLiteral("Далее →"); },
     Qt::Key_Return, [](Store&, AppRoot& r) { return readsAnywhere(&r, QStringLiteral("26–50")); }},
    {"library: select pictures", Page::library, [](const QString& n) { return n == QStringLiteral("Выбрать"); },
     Qt::Key_Space, [](Store&, AppRoot& r) { return readsAnywhere(&r, QStringLiteral("Выбрать все")); }},
    {"connect: pick a tool", Page::connect,
     [](const QString& n) { return n.startsWith(QStringLiteral("Claude Code,")); }, Qt::Key_Space,
     [](Store&, AppRoot& r) { return readsAnywhere(&r, QStringLiteral("Шаг 2 из 4")); }},
    {"overview: top up", Page::overview, [](const QString& n) { return n == QStringLiteral("Пополнить"); },
     Qt::Key_Return, [](Store& s, AppRoot&) { return s.showTopUp(); }},
};

}  // namespace

class PageKeys : public A11yFixture {};

TEST_F(PageKeys, EachPageDoesItsMainTaskByKeys) {
    for (const PageTask& t : kPageTasks) {
        SCOPED_TRACE(t.name);
        store = std::make_unique<Store>();
        auto root = demoWindow("1", 1180);
        store->go(t.page);
        settle();
        // The last press was a key: the focus is the keyboard's from here.
        QTest::keyClick(root.get(), Qt::Key_Shift);
        QStringList walked;
        bool reached = false;
        for (int i = 0; i < 160 && !reached; ++i) {
            QWidget* f = QApplication::focusWidget();
            QTest::keyClick(f ? f : root.get(), Qt::Key_Tab);
            settle();
            f = QApplication::focusWidget();
            ASSERT_TRUE(f) << "Tab left nothing with the focus";
            const QString name = nameOf(f);
            walked << name;
            EXPECT_FALSE(name.trimmed().isEmpty()) << "a Tab stop without a name: " << f->metaObject()->className();
            EXPECT_TRUE(inView(f)) << "the focus went off screen: " << name.toStdString();
            reached = t.target(name);
        }
        ASSERT_TRUE(reached) << "Tab never reached the control; it went through: "
                             << walked.join(" | ").toStdString();
        if (t.first != Qt::Key_unknown) {
            QTest::keyClick(QApplication::focusWidget(), t.first);
            settle();
        }
        QTest::keyClick(QApplication::focusWidget(), t.press);
        EXPECT_TRUE(settleUntil([&] { return t.done(*store, *root); }, 20000)) << "the key did nothing";
    }
}

// The studio opened by keys from the library closes by Escape and gives the
// focus back to the button that opened it.
TEST_F(PageKeys, TheStudioClosedByEscapeGivesTheFocusBack) {
    auto root = demoWindow("1", 1180);
    store->go(Page::library);
    settle();
    QTest::keyClick(root.get(), Qt::Key_Shift);
    QWidget* opener = nullptr;
    for (int i = 0; i < 80 && !opener; ++i) {
        QWidget* f = QApplication::focusWidget();
        QTest::keyClick(f ? f : root.get(), Qt::Key_Tab);
        settle();
        QWidget* f2 = QApplication::focusWidget();
        QAccessibleInterface* a = f2 ? QAccessible::queryAccessibleInterface(f2) : nullptr;
        // The button, not the filter of the same name.
        if (a && a->role() == QAccessible::Button && a->text(QAccessible::Name) == QStringLiteral("Sketchworks"))
            opener = f2;
    }
    ASSERT_TRUE(opener) << "Tab never reached the studio's button";
    QTest::keyClick(opener, Qt::Key_Space);
    ASSERT_TRUE(settleUntil([&] { return store->showStudio(); }, 20000))
        << nameOf(opener).toStdString() << " " << opener->metaObject()->className();
    ASSERT_TRUE(settleUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget() != opener; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !store->showStudio(); }, 20000));
    EXPECT_TRUE(settleUntil([&] { return QApplication::focusWidget() == opener; }, 20000))
        << "the focus went to " << nameOf(QApplication::focusWidget()).toStdString();
}
