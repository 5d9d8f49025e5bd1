// The wrapped texts of the sign-in view and the top-up sheet keep their
// extra line spacing: each wrapped line adds its gap to the text's height,
// while one line adds nothing. A screen reader reads them as their text.
#include <QAccessible>
#include <QTest>
#include <cmath>

#include "design/shell_button.h"
#include "design/text_block.h"
#include "shell/login_view.h"
#include "shell/top_up_sheet.h"
#include "shell_fixture.h"
#include "support/real_input.h"
#include "window/app_shell.h"
#include "design/menus.h"

using namespace tavlen;

namespace {

TextBlock* blockStarting(QWidget* root, const QString& start) {
    // TextBlock has no meta-object of its own: found by its C++ type.
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<TextBlock*>(w); t && t->isVisible() && t->text().startsWith(start)) return t;
    return nullptr;
}

// Checks one text shown at its width: its height is the plain layout's
// plus `gap` for each line after the first. Returns the number of lines.
int expectSpaced(TextBlock* t, qreal gap, const QString& where) {
    EXPECT_TRUE(t) << where.toStdString();
    if (!t) return 0;
    const qreal plain = TextBlock::measure(t->text(), t->textFont(), t->width(), 0);
    const int lines = int(std::lround(plain / QFontMetricsF(t->textFont()).height()));
    EXPECT_NEAR(t->height(), plain + (lines - 1) * gap, 1.0) << where.toStdString() << ", " << lines << " lines";
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(t);
    EXPECT_TRUE(a && a->role() == QAccessible::StaticText) << where.toStdString();
    EXPECT_TRUE(a && a->text(QAccessible::Name) == t->text()) << where.toStdString();
    return lines;
}

}  // namespace

class LineSpacingTest : public ShellFixture {};

TEST_F(LineSpacingTest, SignInLeadAndFootnoteCarryTheirGaps) {
    const struct {
        int width;
        bool key;
    } cases[] = {{1180, false}, {1180, true}, {400, false}, {400, true}};
    for (const auto& c : cases) {
        const QString where = QString("%1 %2").arg(c.width).arg(c.key ? "key" : "web");
        LoginView view(*store);
        view.resize(c.width, 780);
        view.show();
        settle();
        if (c.key) {
            RealInput::click(view.toggleButton());
            ASSERT_TRUE(view.withKey());
        }
        const int lead = expectSpaced(view.leadText(), 3, where + " lead");
        const int foot = expectSpaced(blockStarting(&view, "После первого входа"), 2, where + " footnote");
        // In the narrow window both wrap, so the gaps show.
        if (c.width == 400) {
            EXPECT_GE(lead, 2) << where.toStdString();
            EXPECT_GE(foot, 2) << where.toStdString();
        }
        if (!c.key) view.grab().save(shotPath(QString("sign-in-spacing-%1").arg(c.width)));
    }
}

TEST_F(LineSpacingTest, TopUpStepTextsCarryTheirGap) {
    for (int width : {1180, 400}) {
        Menus menus;
        AppShell shell(*store, menus);
        shell.resize(width, 780);
        shell.show();
        store->setShowTopUp(true);
        settle();
        auto* sheet = shell.findChild<TopUpSheet*>();
        ASSERT_TRUE(sheet);
        const QString where = QString::number(width);
        EXPECT_GE(expectSpaced(blockStarting(sheet, "Пакеты токенов"), 2, where + " step 1"), 2);
        EXPECT_GE(expectSpaced(blockStarting(sheet, "Вставьте полученный ключ"), 2, where + " step 2"), 2);
        store->setShowTopUp(false);
        settle();
    }
}
