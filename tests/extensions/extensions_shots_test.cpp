// The Extensions page and its sheets rendered at the widths users meet, in
// both themes, with records of every kind; each render is also checked for
// children that reach outside their parents.
#include "ext_fixture.h"
#include "extensions/connectors_grid.h"
#include "extensions/skills_grid.h"
#include "extensions/card_shell.h"

namespace {

// Opens the page for every mix of theme, width and tab, saves a picture and reports widgets that
// stick out of their parents. seed() must run before the window opens, so the first load finds the
// records; outside() then walks the finished widget tree. On the connectors and skills tabs a card
// is clicked as well, to picture its sheet.
class ExtShots : public ExtFixture {
protected:
    void seed() {
        ext->records["code-quality"] = record("code-quality", "plugin", true);
        ext->records["github"] = record("github", "connector", true, true, 12);
        ext->records["web"] = record("web", "connector", true, true, 2);
        ext->records["sentry"] = record("sentry", "connector", true, false);
        ext->records["code-review"] = record("code-review", "skill", true);
        ext->records["mcp-k3x9a1b2"] = record("mcp-k3x9a1b2", "connector", true, true, 4,
                                              {{"name", "Внутренний поиск"}, {"url", "https://search.example/mcp"}});
        ext->records["my-notes1"] = record("my-notes1", "skill", true, false, 0,
                                           {{"custom", true}, {"name", "Стиль ответов"}, {"description", ""}});
    }
    static QStringList outside(QWidget* root) {
        QStringList out;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            // A window's geometry is in screen coordinates, not its parent's, so it cannot be
            // compared; hidden and empty widgets draw nothing.
            if (!w->isVisibleTo(root) || w->isWindow() || w->width() <= 0 || w->height() <= 0) continue;
            QWidget* p = w->parentWidget();
            if (qobject_cast<QAbstractScrollArea*>(p)) continue;
            bool scrolled = false;
            // Climbs until an ancestor turns out to be the viewport of a scroll area. Content
            // there may rightly be larger than what holds it, so it is skipped, except directly
            // inside a card, which must still hold its children.
            for (QWidget* a = p; a; a = a->parentWidget())
                if (auto* area = qobject_cast<QAbstractScrollArea*>(a->parentWidget()); area && area->viewport() == a)
                    scrolled = true;
            if (scrolled && !qobject_cast<CardShell*>(p)) continue;
            // Both rectangles are in the parent's coordinates: in a parent 200 wide, a child at x
            // 190 and 20 wide ends at 210 and is reported.
            if (!p->rect().contains(w->geometry()))
                out << QString("%1 in %2").arg(w->metaObject()->className(), p->metaObject()->className());
        }
        return out;
    }
};

}  // namespace

// Two themes, seven widths and three tabs give 42 windows; with a sheet on two of the tabs that
// makes 70 pictures.
TEST_F(ExtShots, EveryTabAndSheetAtEveryWidthInBothThemes) {
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (int width : {1180, 900, 768, 700, 640, 600, 400}) {
            for (const char* tab : {"", "connectors", "skills"}) {
                seed();
                ExtensionsPage* page = open(width, tab);
                ASSERT_TRUE(page);
                const QString name = QString("extensions-%1-%2-%3").arg(*tab ? tab : "plugins", theme).arg(width);
                // ADD_FAILURE does not stop the test, so one run lists the misfits of all the
                // sizes.
                for (const QString& f : outside(root.get())) ADD_FAILURE() << qPrintable(name) << ": " << qPrintable(f);
                shoot(name);
                if (QString(tab) == "connectors") {
                    click(page->connectors()->card("github"));
                    shoot(QString("connector-sheet-github-%1-%2").arg(theme).arg(width));
                }
                if (QString(tab) == "skills") {
                    click(page->skills()->card("code-review"));
                    shoot(QString("skill-viewer-%1-%2").arg(theme).arg(width));
                }
                root.reset();
            }
        }
    }
}
