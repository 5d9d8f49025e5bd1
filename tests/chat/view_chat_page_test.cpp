// The chat page: which face it shows, that only a change between an empty
// and a non-empty chat switches it, the 0.3 s cross-fade, a fresh pointer on
// every return to the new-chat screen; screenshots of the whole page with
// the docked composer, its error line and its menus open.
#include <QTest>

#include "chat/bottom_composer.h"
#include "chat/chat_view.h"
#include "chat/composer_field.h"
#include "chat/mode_chip.h"
#include "chat/model_chip.h"
#include "chat/new_chat_screen.h"
#include "chat/transcript.h"
#include "design/dot_field.h"
#include "design/menu_button.h"
#include "view_composer_fixture.h"

using namespace tavlen;

namespace {
// Drives ChatView through changes of the store's message list and watches which of its two faces
// it shows, the new-chat screen or the transcript with the docked composer. Each test puts the
// view into a Host window and calls finish() before looking at it. The fade tests replace the
// shared animation clock with a manual one and must restore it at the end. The last test saves
// pictures of the page and its menus.
Message message(const QString& id, Message::Role role, const QString& text) {
    Message m;
    m.id = id;
    m.role = role;
    m.text = text;
    return m;
}
}  // namespace

class ChatPageTest : public ComposerFixture {};

TEST_F(ChatPageTest, ShowsTheNewChatScreenOnlyWhileTheChatIsEmpty) {
    Host host(1180, 800);
    auto* view = new ChatView(*store, host.menus, &host.root);
    view->setGeometry(host.root.rect());
    host.finish();
    EXPECT_TRUE(view->showsNewChat());
    auto first = view->newChatScreen()->pointer();
    EXPECT_EQ(first->tx, FieldPointer::kNone);
    // This marks the first pointer, so a screen that reused it later would show 50 instead of
    // kNone.
    first->tx = 50;

    // Assistant-only or failed messages still make a conversation.
    Message failed = message("a1", Message::Role::assistant, "");
    failed.failed = true;
    store->setMessages({failed});
    EXPECT_FALSE(view->showsNewChat());
    ASSERT_TRUE(view->transcript());
    ASSERT_TRUE(view->bottomComposer());
    // The face is remembered to prove that a second message keeps the same widget rather than
    // building an equal one.
    QWidget* face = view->face();
    store->setMessages({failed, message("u1", Message::Role::user, "ещё")});
    EXPECT_EQ(view->face(), face);  // more messages change nothing here

    store->setMessages({});
    ASSERT_TRUE(view->showsNewChat());
    EXPECT_NE(view->newChatScreen()->pointer(), first);
    EXPECT_EQ(view->newChatScreen()->pointer()->tx, FieldPointer::kNone);
}

TEST_F(ChatPageTest, CrossFadesInAThirdOfASecond) {
    Host host(1180, 800);
    auto* view = new ChatView(*store, host.menus, &host.root);
    view->setGeometry(host.root.rect());
    host.finish();
    // With instant animation off and the time held at 100.0, only advance() moves the fade. At
    // 0.15 s it is half way through its 0.3 s, and at 0.35 s it is over.
    AnimClock::setInstant(false);
    AnimClock::setManualTime(100.0);
    store->setMessages({message("u1", Message::Role::user, "привет")});
    EXPECT_TRUE(view->fading());
    AnimClock::advance(0.15);
    EXPECT_TRUE(view->fading());
    AnimClock::advance(0.2);
    EXPECT_FALSE(view->fading());
    // The clock settings are static and outlive this test, so both are put back for the tests that
    // follow.
    AnimClock::setManualTime(std::nullopt);
    AnimClock::setInstant(true);
}

// The dot field's frame holds the page's background, so a frame of it at
// rest paints nothing of the page under it; while the new-chat screen fades
// in, the conversation it replaces is painted under it.
TEST_F(ChatPageTest, AFieldFramePaintsThePageUnderItOnlyWhileItFadesIn) {
    struct Paints : QObject {
        int view = 0, field = 0;
        QObject* v;
        QObject* f = nullptr;
        explicit Paints(QObject* v) : v(v) {}
        bool eventFilter(QObject* o, QEvent* e) override {
            // Whatever is not the view counts as the field, so the filter may be installed on
            // these two objects only. Returning false lets the paint go on to the widget.
            if (e->type() == QEvent::Paint) (o == v ? view : field) += 1;
            return false;
        }
    };
    Host host(1180, 800);
    // The message is set before the view exists, so the view starts as a conversation and clearing
    // the list below starts the fade to the new-chat screen.
    store->setMessages({message("u1", Message::Role::user, "привет")});
    auto* view = new ChatView(*store, host.menus, &host.root);
    view->setGeometry(host.root.rect());
    host.finish();
    AnimClock::setInstant(false);
    AnimClock::setManualTime(100.0);
    // Moves the clock by the field's minimum interval, then turns the event loop so that a
    // requested repaint is delivered before the counters are read.
    auto frame = [] {
        AnimClock::advance(DotField::kMinInterval);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    store->setMessages({});
    ASSERT_TRUE(view->fading());
    // A QPointer becomes null if the field is destroyed, which the later check relies on after the
    // fade has ended.
    QPointer<DotField> field = view->findChild<DotField*>();
    ASSERT_TRUE(field);
    Paints paints(view);
    view->installEventFilter(&paints);
    field->installEventFilter(&paints);
    frame();
    // An opaque widget tells Qt to skip what lies under it, so the attribute has to stay off while
    // the old conversation must still show through.
    EXPECT_FALSE(field->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_GT(paints.view, 0);
    // The limit of 20 frames keeps a fade that never ends from hanging the test; the assertion
    // after it reports that case.
    for (int i = 0; i < 20 && view->fading(); ++i) frame();
    ASSERT_FALSE(view->fading());
    // One more frame runs before the counters are cleared, so repaints left over from the end of
    // the fade are not counted as frames at rest.
    frame();
    paints.view = paints.field = 0;
    for (int i = 0; i < 6; ++i) frame();
    ASSERT_TRUE(field);
    EXPECT_GT(paints.field, 0);  // the wave moved
    EXPECT_EQ(paints.view, 0);
    AnimClock::setManualTime(std::nullopt);
    AnimClock::setInstant(true);
}

TEST_F(ChatPageTest, SendingFromTheNewChatScreenSwitchesToTheConversation) {
    Host host(1180, 800);
    auto* view = new ChatView(*store, host.menus, &host.root);
    view->setGeometry(host.root.rect());
    host.finish();
    // This field belongs to the new-chat screen, which Return replaces, so it is not used after
    // the key click.
    auto* field = view->newChatScreen()->composer()->field();
    QTest::keyClicks(field, "Hello");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(view->showsNewChat());
    EXPECT_TRUE(store->draft().isEmpty());
    settle();
    // The docked composer took the caret by itself.
    EXPECT_EQ(host.root.focusWidget(), view->bottomComposer()->composer()->field());
}

TEST_F(ChatPageTest, Screenshots) {
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (int width : {1180, 600}) {
            // Each theme and width starts from a new store. The hosts live in the inner loop, so
            // the views that refer to the old store are gone before it is replaced.
            store = std::make_unique<Store>();
            startDemo();
            store->setDraft("Собери отчёт по тестам и предложи, что ускорить");
            QImage img(320, 200, QImage::Format_RGB32);
            img.fill(QColor(0x3A, 0x6E, 0xA5));
            QByteArray shot;
            QBuffer b(&shot);
            b.open(QIODevice::WriteOnly);
            img.save(&b, "PNG");
            store->attach(
                QList<QPair<QString, QByteArray>>{{"схема.png", shot},
                                                  {"requirements-very-long-file-name-for-the-tile.txt", "flask==3"},
                                                  {"отчёт.pdf", "%PDF-1.4 test"}});
            store->setError(QString("Недостаточно токенов. Пополните баланс."));
            for (const char* open : {"", "model", "mode"}) {
                Host host(width, 760);
                auto* view = new ChatView(*store, host.menus, &host.root);
                view->setGeometry(host.root.rect());
                host.finish();
                auto* composer = view->bottomComposer()->composer();
                // Wrapping the name in QByteArray compares the characters; two plain char pointers
                // would compare addresses.
                if (QByteArray(open) == "model") composer->modelChip()->button()->tap();
                if (QByteArray(open) == "mode") composer->modeChip()->button()->tap();
                settle();
                const QString name =
                    QString("chat-page-%1-%2%3%4").arg(theme).arg(width).arg(*open ? "-menu-" : "").arg(open);
                EXPECT_TRUE(host.root.grab().save(shotPath(name)));
            }
        }
    }
}
