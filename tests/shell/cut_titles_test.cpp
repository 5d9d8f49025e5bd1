// Chat titles too long for their row, in the side panel of the wide window
// and in the narrow window's menu sheet, are cut as every painted text is:
// a flag, a stop or a space where the row ends never reads «🇷…», «Итоги.…»
// or «модель …».
#include <QTest>

#include "design/icon_button.h"
#include "design/paint_log.h"
#include "service/text_cut.h"
#include "shell/chats_list.h"
#include "shell/menu_sheet.h"
#include "shell/top_bar.h"
#include "listed_chats_fixture.h"
#include "support/real_input.h"
#include "window/app_shell.h"

using namespace tavlen;

namespace {

const QChar kEllipsis(TextCut::kEllipsis);
const QString kFlag = QString::fromUtf8("🇷🇺");

class CutTitlesTest : public ListedChatsFixture {
protected:
    void SetUp() override {
        ListedChatsFixture::SetUp();
        // The flag, a stop and a space land at every place along the row,
        // one title a letter further on than the one before.
        QList<ChatMeta> chats;
        for (int k = 0; k < 40; ++k) {
            ChatMeta c;
            c.id = QStringLiteral("c%1").arg(k);
            const QString lead = QStringLiteral("Ч") + QString(k, QChar(u'а'));
            c.title = k % 3 == 0   ? lead + QString::fromUtf8(" 😀 ") + kFlag + QStringLiteral(" Россия")
                      : k % 3 == 1 ? lead + QStringLiteral(" итоги. Следующий шаг")
                                   : lead + QStringLiteral(" первая модель ответила");
            chats << c;
        }
        showChats(chats);
    }
    void open(int width) { ListedChatsFixture::open(width, 800); }
    // Every row of `l` painted with the log on: the titles as they showed.
    QList<PaintLog::Text> titles(ChatsList* l) const {
        const PaintLogGuard paintLogBack;
        PaintLog::setOn(true);
        PaintLog::takeTexts();
        l->grab();
        QList<PaintLog::Text> out;
        for (const PaintLog::Text& t : PaintLog::takeTexts())
            if (t.widget == l && t.text != QStringLiteral("Чаты")) out << t;
        PaintLog::setOn(false);
        return out;
    }
    // Each cut title is whole characters and one mark with nothing loose
    // before it; the flags, stops and spaces were met where rows end.
    // Returns the first row cut at its flag.
    int expectCleanCuts(const QList<PaintLog::Text>& shown) {
        EXPECT_EQ(shown.size(), 40);
        int atFlag = 0, atStop = 0, atSpace = 0, firstAtFlag = 0;
        for (qsizetype row = 0; row < shown.size(); ++row) {
            const PaintLog::Text& t = shown[row];
            if (!t.cut) continue;
            EXPECT_TRUE(t.shown.endsWith(kEllipsis)) << t.shown.toStdString();
            const QString head = t.shown.chopped(1);
            EXPECT_TRUE(t.text.startsWith(head) && TextCut::places(t.text).contains(head.size()))
                << t.shown.toStdString();
            EXPECT_FALSE(head.back().isSpace() || TextCut::endMark(head.back())) << t.shown.toStdString();
            const qsizetype flag = t.text.indexOf(kFlag);
            const bool cutAtFlag = flag > 0 && (head.size() == flag - 1 || head.size() == flag + kFlag.size());
            if (cutAtFlag && !atFlag++) firstAtFlag = int(row);
            atStop += t.text.left(head.size() + 1).endsWith(QLatin1Char('.'));
            atSpace += t.text.left(head.size() + 1).endsWith(QLatin1Char(' '));
        }
        EXPECT_GT(atFlag, 0);
        EXPECT_GT(atStop, 0);
        EXPECT_GT(atSpace, 0);
        return firstAtFlag;
    }
    // The window's picture with `row` of `l` in view.
    void shoot(ChatsList* l, int row, const char* name) {
        RealInput::scrollTo(l, l->rowRect(row).adjusted(0, -80, 0, 80).toAlignedRect());
        settle();
        shell->grab().save(shotPath(name));
    }

};

}  // namespace

TEST_F(CutTitlesTest, TheSidePanelCutsTitlesCleanly) {
    open(1180);
    ChatsList* l = list(shell.get());
    ASSERT_TRUE(l);
    shoot(l, expectCleanCuts(titles(l)), "cut-titles-side-panel-1180");
}

TEST_F(CutTitlesTest, TheMenuSheetCutsTitlesCleanly) {
    open(700);
    ChatsList* l = openMenuSheet();
    ASSERT_TRUE(l);
    shoot(l, expectCleanCuts(titles(l)), "cut-titles-menu-sheet-700");
}
