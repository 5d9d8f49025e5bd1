// The dot field of the new-chat screen follows the pointer over the whole
// screen: chips, cards, the composer and the import link included.
#include <QTest>

#include "chat/composer.h"
#include "chat/composer_field.h"
#include "chat/new_chat_screen.h"
#include "chat/send_button.h"
#include "chat/starter_cards.h"
#include "chat/starter_chip.h"
#include "design/dot_field.h"
#include "view_composer_fixture.h"

using namespace tavlen;

// Sends a synthetic mouse move to the middle of widgets at different depths of a shown
// NewChatScreen and checks that the target of its FieldPointer lands on the same spot in the
// screen's coordinates, so a child that kept the move to itself fails under its class name.
class NewChatPointerTest : public ComposerFixture {};

TEST_F(NewChatPointerTest, FollowsThePointerOverEveryPart) {
    Host host(1180, 900);
    auto* s = new NewChatScreen(*store, host.menus, std::make_shared<FieldPointer>(), &host.root);
    s->setGeometry(host.root.rect());
    host.finish();
    QList<QWidget*> parts = {s->composer()->field()->viewport(), static_cast<QWidget*>(s->composer()->sendButton()),
                             static_cast<QWidget*>(s->cards())};
    for (StarterChip* chip : s->chips()) parts << chip;
    for (QWidget* child : s->cards()->findChildren<QWidget*>()) parts << child;
    for (QWidget* part : parts) {
        ASSERT_TRUE(part->isVisible()) << part->metaObject()->className();
        // One pixel right of the middle: a part 100 wide is hit at x = 51. The same local point,
        // mapped to the screen below, gives the wanted target.
        const QPoint local(part->width() / 2 + 1, part->height() / 2);
        QTest::mouseMove(part, local);
        QApplication::processEvents();
        const QPointF want = part->mapTo(s, QPointF(local));
        EXPECT_EQ(s->pointer()->tx, want.x()) << part->metaObject()->className();
        EXPECT_EQ(s->pointer()->ty, want.y()) << part->metaObject()->className();
    }
}
