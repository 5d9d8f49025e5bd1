// Starter cards in a narrow panel: a title that does not fit wraps and the
// card grows, so no title is cut.
#include "chat/starter.h"
#include "chat/starter_cards.h"
#include "design/breakpoints.h"
#include "shell/shell_fixture.h"

using namespace tavlen;

class StarterFitTest : public ShellFixture {};

TEST_F(StarterFitTest, LongTitleWrapsAndTheCardGrows) {
    QWidget host;
    host.resize(900, 400);
    Breakpoints::set(&host, 900);
    const Starter bare{"Файлы и видео из облака", Ph::folder, QString(), QString()};
    auto* card = new StarterCard(
        bare, [] {}, &host);
    host.show();
    settle();
    const int roomy = card->cardHeightForWidth(600);
    const int tight = card->cardHeightForWidth(130);
    EXPECT_GT(tight, roomy) << "the title takes a second line";
    // The real cards at a narrow panel width are as tall as their wrapped
    // titles need.
    for (const Starter& s : Starter::starters()) {
        StarterCard real(
            s, [] {}, &host);
        const Starter titleOnly{s.id, s.icon, QString(), QString()};
        StarterCard bareTitle(
            titleOnly, [] {}, &host);
        EXPECT_GE(real.cardHeightForWidth(120), bareTitle.cardHeightForWidth(120)) << s.id.toStdString();
    }
}
