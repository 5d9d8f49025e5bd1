// A chat's title is whoever wrote it's words: marks that reorder text for the
// bidirectional algorithm, control characters and line breaks in it never
// steer how it is drawn («\u202Eконец» never reads «ценок»), in the side
// panel, the narrow window's menu sheet, a row's menu and the rename sheet,
// nor what a screen reader hears. What is stored stays as it came.
#include <QAccessible>
#include <QTest>

#include "design/btn.h"
#include "design/icon_button.h"
#include "design/menus.h"
#include "design/menu_row.h"
#include "design/paint_log.h"
#include "design/t_field.h"
#include "service/outside_words.h"
#include "shell/chats_list.h"
#include "shell/menu_sheet.h"
#include "shell/rename_chat_sheet.h"
#include "shell/top_bar.h"
#include "listed_chats_fixture.h"
#include "support/real_input.h"
#include "window/app_shell.h"

using namespace tavlen;

namespace {

struct Titled {
    const char* name;
    QString title;
    QString shown;  // what the row says and a reader hears
};

const std::vector<Titled>& titled() {
    static const std::vector<Titled> all{
        {"a right-to-left override", QStringLiteral("\u202Eконец"), QStringLiteral("конец")},
        {"isolates", QStringLiteral("\u2066Итоги\u2069 \u2067за\u2069 \u2068неделю\u2069"),
         QStringLiteral("Итоги за неделю")},
        {"embeddings and overrides", QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De"), QStringLiteral("abcde")},
        {"directional marks", QStringLiteral("\u200Fметка\u200E\u061C"), QStringLiteral("метка")},
        {"control characters", QStringLiteral("звон\u0007\u0001\u007F\u009Bконец\tтаб"),
         QStringLiteral("звонконец таб")},
        {"line breaks", QStringLiteral("строка\r\nдругая\u2028третья"), QStringLiteral("строка другая третья")},
        {"a mark that draws nothing", QStringLiteral("\uFEFFневидимый"), QStringLiteral("невидимый")},
        {"nothing but an override", QStringLiteral("\u202E"), QStringLiteral("Новый чат")},
    };
    return all;
}

// Nothing in `s` may steer how it is drawn.
bool steers(const QString& s) {
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x061C || u == 0x200E || u == 0x200F ||
            (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x2028 || u == 0xFEFF)
            return true;
    }
    return false;
}

class OutsideTitlesTest : public ListedChatsFixture {
protected:
    void SetUp() override {
        ListedChatsFixture::SetUp();
        QList<ChatMeta> chats;
        for (size_t k = 0; k < titled().size(); ++k) {
            ChatMeta c;
            c.id = QStringLiteral("c%1").arg(k);
            c.title = titled()[k].title;
            chats << c;
        }
        showChats(chats);
    }
    void open(int width) { ListedChatsFixture::open(width, 900); }
    // The titles as the rows of `l` painted them, one for each row.
    QStringList painted(ChatsList* l) const {
        const PaintLogGuard paintLogBack;
        PaintLog::setOn(true);
        PaintLog::takeTexts();
        l->grab();
        QStringList out;
        for (const PaintLog::Text& t : PaintLog::takeTexts())
            if (t.widget == l && t.text != QStringLiteral("Чаты")) out << t.shown;
        PaintLog::setOn(false);
        return out;
    }
    // The rows' names as a screen reader reads them.
    static QStringList heard(ChatsList* l) {
        QStringList out;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(l);
        for (int i = 0; list && i < list->childCount(); ++i)
            if (QAccessibleInterface* row = list->child(i); row && row->role() == QAccessible::ListItem)
                out << row->text(QAccessible::Name);
        return out;
    }
    void expectPlainTitles(ChatsList* l) {
        ASSERT_TRUE(l);
        const QStringList shown = painted(l), names = heard(l);
        ASSERT_EQ(shown.size(), qsizetype(titled().size()));
        ASSERT_EQ(names.size(), qsizetype(titled().size()));
        for (size_t k = 0; k < titled().size(); ++k) {
            SCOPED_TRACE(titled()[k].name);
            EXPECT_EQ(shown[k], titled()[k].shown);
            EXPECT_EQ(names[k], titled()[k].shown);
            EXPECT_FALSE(steers(shown[k]) || steers(names[k]));
            // The row's text is the outside-words guard's, nothing else.
            if (!ChatMeta::shownTitle(titled()[k].title).isEmpty())
                EXPECT_EQ(shown[k], OutsideWords::shown(titled()[k].title, OutsideWords::Lines::join));
        }
    }

};

}  // namespace

TEST_F(OutsideTitlesTest, TheSidePanelDrawsAndReadsTitlesAsPlainWords) {
    open(1180);
    expectPlainTitles(list(shell.get()));
    shell->grab().save(shotPath("outside-titles-side-panel-1180"));
}

TEST_F(OutsideTitlesTest, TheMenuSheetDrawsAndReadsTitlesAsPlainWords) {
    open(700);
    ChatsList* l = openMenuSheet();
    ASSERT_TRUE(l);
    expectPlainTitles(l);
    shell->grab().save(shotPath("outside-titles-menu-sheet-700"));
}

// A row's menu is named after its chat as the row shows it; the rename sheet
// offers that title to edit, and saving it unchanged keeps what the service
// holds, marks it could not show included; a title typed there is saved.
TEST_F(OutsideTitlesTest, ARowsMenuAndTheRenameSheetShowTheTitleAsTheRowDoes) {
    svc.on("PATCH", "/api/chats/c0", Answer::json(200, "{}"));
    open(1180);
    ChatsList* l = list(shell.get());
    ASSERT_TRUE(l);
    RealInput::scrollTo(l, l->rowRect(0).toAlignedRect());
    RealInput::click(l, l->rowRect(0).center().toPoint(), Qt::RightButton);
    ASSERT_TRUE(menus.current());
    EXPECT_EQ(menus.current()->name, "конец");
    MenuRow* rename = nullptr;
    for (MenuRow* r : shell->findChildren<MenuRow*>())
        if (r->isVisible() && r->title() == "Переименовать") rename = r;
    ASSERT_TRUE(rename);
    RealInput::click(rename);
    QPointer<RenameChatSheet> sheet;
    ASSERT_TRUE(settleUntil([&] {
        for (RenameChatSheet* s : shell->findChildren<RenameChatSheet*>())
            if (s->isVisible()) sheet = s;
        return sheet != nullptr;
    }));
    EXPECT_EQ(sheet->field()->text(), "конец");
    RealInput::click(sheet->saveButton());
    settle();
    EXPECT_EQ(store->chats()[0].title, QStringLiteral("\u202Eконец"));
    EXPECT_TRUE(svc.requestsTo("PATCH", "/api/chats/c0").isEmpty());

    const QPointer<RenameChatSheet> first = sheet;
    RealInput::click(l, l->rowRect(0).center().toPoint(), Qt::RightButton);
    ASSERT_TRUE(menus.current());
    for (MenuRow* r : shell->findChildren<MenuRow*>())
        if (r->isVisible() && r->title() == "Переименовать") rename = r;
    RealInput::click(rename);
    ASSERT_TRUE(settleUntil([&] {
        for (RenameChatSheet* s : shell->findChildren<RenameChatSheet*>())
            if (s != first && s->isVisible()) sheet = s;
        return sheet && sheet != first;
    }));
    QTest::keyClicks(sheet->field()->editor(), "Renamed");
    RealInput::click(sheet->saveButton());
    ASSERT_TRUE(waitUntil([&] { return svc.requestsTo("PATCH", "/api/chats/c0").size() == 1; }));
    EXPECT_EQ(svc.requestsTo("PATCH", "/api/chats/c0")[0].json()["title"].toString(), "Renamed");
    EXPECT_EQ(store->chats()[0].title, "Renamed");
}
