// The help panel as the demo window shows it, pictured at the widths users
// meet in both themes: empty, with a conversation, while a reply streams,
// and after a failed reply.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>

#include "help/help_card.h"
#include "help/help_chat.h"
#include "help/help_demo.h"
#include "help/help_panel.h"
#include "shell/shell_fixture.h"
#include "window/app_root.h"
#include "window/app_shell.h"

using namespace tavlen;

namespace {

// Ends on a user question, so a state can append a finished assistant reply or seed one still in
// progress. Ids are new on each call, so two calls never give equal messages.
QList<HelpChat::Msg> helpExchange() {
    return {{QUuid::createUuid(), "user", "Как подключить Claude Code?", {}},
            {QUuid::createUuid(), "assistant", HelpDemo::answer(), {}},
            {QUuid::createUuid(), "user", "Ошибка 401 или 404", {}}};
}

// Encodes a plain 320 by 200 picture as PNG in memory. The buffer writes straight into `out`, so
// no file is needed.
QByteArray helpPicture(QColor color) {
    QImage img(320, 200, QImage::Format_RGB32);
    img.fill(color);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return out;
}

struct HelpState {
    const char* name;
    std::function<void(HelpChat&)> fill;
};

// The second argument of `seed` sets the reply in progress: `nullopt` means none, text is a part
// already received, and an empty but present string is a reply with no text yet. "waiting" and
// "conversation" differ in this way, so the two must not be swapped.
const HelpState kHelpStates[] = {
    {"empty", [](HelpChat&) {}},
    {"conversation",
     [](HelpChat& c) {
         QList<HelpChat::Msg> m = helpExchange();
         m.append({QUuid::createUuid(),
                   "assistant",
                   "Проверьте, что ключ начинается с `tv_` и не удалён:\n\n```bash\ncurl -H \"Authorization: Bearer "
                   "tv_…\" https://tavlen.example/api/account\n```",
                   {}});
         c.seed(m, std::nullopt);
     }},
    {"streaming", [](HelpChat& c) { c.seed(helpExchange(), QString("Похоже, адрес указан **без** `/api`")); }},
    {"waiting", [](HelpChat& c) { c.seed(helpExchange(), QString()); }},
    {"files",
     [](HelpChat& c) {
         const QByteArray a = helpPicture(QColor(0x3C, 0x6E, 0xD8)), b = helpPicture(QColor(0xE0, 0x8A, 0x2E));
         // One shot covers both places for attachments: two pictures inside a sent message, then
         // an image and a PDF added beside an unsent draft.
         c.seed({{QUuid::createUuid(), "user", "Вот что пишет терминал", {a, b}}}, std::nullopt);
         c.addFile({QUuid::createUuid(), "screenshot-1.jpg", Attachment::Kind::image, a, "image/png", {}});
         c.addFile({QUuid::createUuid(), "счёт.pdf", Attachment::Kind::pdf, "%PDF-1.4", "application/pdf", {}});
         c.setDraft("И ещё вопрос");
     }},
    {"error",
     [](HelpChat& c) {
         QList<HelpChat::Msg> m = helpExchange();
         // The failure is seeded as an ordinary assistant message, with no reply left in progress.
         m.append({QUuid::createUuid(), "assistant", "Слишком много вопросов подряд. Попробуйте чуть позже.", {}});
         c.seed(m, std::nullopt);
     }},
};

}  // namespace

class HelpShots : public ShellFixture {};

TEST_F(HelpShots, PanelAtEveryWidthInBothThemes) {
    startDemo();
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        // Two themes, seven widths and six states give 84 pictures. 640 and 600 sit on either side
        // of the switch to the full panel.
        for (int width : {1180, 900, 768, 700, 640, 600, 400}) {
            for (const HelpState& s : kHelpStates) {
                // The window is rebuilt for each state, while the store is shared by all of them.
                AppRoot root(*store);
                root.resize(width, 780);
                root.show();
                settle();
                store->setShowHelp(true);
                settle();
                auto* shell = qobject_cast<AppShell*>(root.content());
                // Stops the whole test, as the pointers are used right below; the EXPECT checks
                // let the remaining shots go on.
                ASSERT_TRUE(shell && shell->helpPanel());
                HelpPanel* panel = shell->helpPanel();
                s.fill(panel->chat());
                settle();
                // Nothing of the card leaves the window.
                EXPECT_TRUE(shell->rect().contains(panel->card()->geometry())) << width;
                // The limit is exclusive: 640 must not be full, 600 must be.
                EXPECT_EQ(panel->full(), width < 640);
                // Names come out like `help_empty_dark_1180`, distinct for each combination.
                EXPECT_TRUE(root.grab().toImage().save(
                    shotPath(QStringLiteral("help_%1_%2_%3").arg(s.name, theme).arg(width))));
                // The store outlives this window, so help is closed here for the next one to start
                // without it.
                store->setShowHelp(false);
                settle();
            }
        }
    }
}
