// The help panel in the real window shell, driven by clicks and keys, with
// the support service played by the loopback double.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QMimeData>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <cstdio>
#include <sys/stat.h>

#include "chat/composer_field.h"
#include "design/anim.h"
#include "design/dot_field.h"
#include "design/face.h"
#include "design/paint_log.h"
#include "design/reveal.h"
#include "design/solid_shape.h"
#include "design/icon_button.h"
#include "design/menus.h"
#include "help/help_attachment_chip.h"
#include "help/help_card.h"
#include "help/help_chat.h"
#include "help/help_close_button.h"
#include "help/help_chip.h"
#include "help/help_composer.h"
#include "help/help_conversation.h"
#include "help/help_empty.h"
#include "help/help_intake.h"
#include "help/help_panel.h"
#include "help/help_send_button.h"
#include "model/message.h"
#include "service/memory_return.h"
#include "shell/shell_fixture.h"
#include "support/answer_shapes.h"
#include "support/child_test.h"
#include "shell/top_bar.h"
#include "support/dialog_keys.h"
#include "support/longest_body_guard.h"
#include "support/motion_wish.h"
#include "support/real_input.h"
#include "support/resident_bytes.h"
#include "support/shots.h"
#include "window/app_shell.h"
#include "support/shared_state.h"
#include "support/painted_parts.h"
#include "support/window_shows.h"

using namespace tavlen;

namespace {

class HelpPanelTest : public ShellFixture {
public:
    void TearDown() override {
        shell.reset();
        RealInput::turn();
        ShellFixture::TearDown();
    }

    // The signed-in shell at `width` with the help panel open.
    HelpPanel* open(int width = 1180) {
        shell = std::make_unique<AppShell>(*store, menus);
        shell->resize(width, 780);
        shell->show();
        QApplication::setActiveWindow(shell.get());
        RealInput::turn();
        store->setShowHelp(true);
        RealInput::turn();
        return shell->helpPanel();
    }
    HelpCard* card() const { return shell->helpPanel()->card(); }
    HelpComposer* composer() const { return card()->composer(); }
    HelpChat& chat() const { return shell->helpPanel()->chat(); }

    void type(const QString& text) {
        RealInput::click(composer()->field());
        // Letter by letter, as a keyboard types them (Cyrillic included).
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        RealInput::turn();
    }
    bool closes() {
        return waitUntil([&] {
            RealInput::turn();
            return !store->showHelp() && !shell->helpPanel();
        });
    }
    QString writeImage(const QString& name, int side = 8) {
        QImage img(side, side, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }
    void drop(const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        const QPoint at = card()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(card(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(card(), &dropped);
        EXPECT_TRUE(dropped.isAccepted());
    }

    Store& state() { return *store; }
    QTemporaryDir dir;
    Menus menus;
    std::unique_ptr<AppShell> shell;
};

}  // namespace

TEST_F(HelpPanelTest, AStarterQuestionSendsItselfAndTheReplyStreams) {
    Answer slow = Answer::stream({"data: {\"t\":\"Проверьте **ключ**\"}\n\n", "data: {\"t\":\".\"}\n\n"});
    slow.stallAfterChunk = 0;
    svc.on("POST", "/api/support/chat", slow);
    open();
    HelpConversation* list = card()->conversation();
    ASSERT_TRUE(list->emptyState()->isVisible());
    HelpChip* chip = list->emptyState()->chipButtons().at(2);
    ASSERT_EQ(chip->text(), "Ошибка 401 или 404");
    RealInput::click(chip);

    // At once: the user's row replaces the empty state, the dots wait.
    ASSERT_EQ(chat().msgs().size(), 1);
    EXPECT_EQ(chat().msgs()[0].content, "Ошибка 401 или 404");
    EXPECT_FALSE(list->emptyState()->isVisible());
    EXPECT_EQ(list->rowRects().size(), 2);  // the message and the reply under way
    EXPECT_FALSE(composer()->sendButton()->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return chat().live() == QString("Проверьте **ключ**"); }));
    const QJsonArray sent = svc.last().json().value("messages").toArray();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].toObject().value("content").toString(), "Ошибка 401 или 404");
    // A screen reader reads every message and the reply as it grows, without its marks.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(list);
    EXPECT_EQ(read->role(), QAccessible::List);
    ASSERT_EQ(read->childCount(), 2);
    EXPECT_EQ(read->child(0)->text(QAccessible::Name), "Ошибка 401 или 404");
    EXPECT_EQ(read->child(1)->text(QAccessible::Name), "Проверьте ключ");
    // The end of the conversation stays in view as the reply grows.
    QScrollBar* bar = list->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());

    // While it streams, Return sends nothing; attaching still works.
    type("Ещё вопрос");
    QTest::keyClick(RealInput::windowOf(shell.get()), Qt::Key_Return);
    RealInput::turn();
    EXPECT_EQ(chat().msgs().size(), 1);
    EXPECT_EQ(chat().draft(), "Ещё вопрос");
    EXPECT_FALSE(composer()->sendButton()->isEnabled());
}

TEST_F(HelpPanelTest, TheSendButtonFollowsTheDraftAndTheFiles) {
    svc.on("POST", "/api/support/chat", Answer::stream({"data: {\"t\":\"Ответ\"}\n\n"}));
    open();
    HelpSendButton* send = composer()->sendButton();
    type("   ");
    EXPECT_FALSE(send->isEnabled());
    chat().addFile(Attachment{QUuid::createUuid(), "a.pdf", Attachment::Kind::pdf, "%PDF-1", "application/pdf", {}});
    RealInput::turn();
    EXPECT_TRUE(send->isEnabled());
    // Taking the file off again through its chip.
    ASSERT_EQ(composer()->chips().size(), 1);
    RealInput::click(composer()->chips().first()->removeButton());
    EXPECT_TRUE(chat().files().isEmpty());
    EXPECT_FALSE(send->isEnabled());

    // Line breaks alone look ready, but the conversation finds nothing.
    QTest::keyClick(RealInput::windowOf(shell.get()), Qt::Key_Return, Qt::ShiftModifier);
    RealInput::turn();
    EXPECT_TRUE(send->isEnabled());
    RealInput::click(send);
    EXPECT_TRUE(chat().msgs().isEmpty());
    EXPECT_TRUE(svc.requests().isEmpty());

    composer()->field()->selectAll();
    type("Как пополнить?");
    QTest::keyClick(RealInput::windowOf(shell.get()), Qt::Key_Return);
    RealInput::turn();
    ASSERT_EQ(chat().msgs().size(), 1);
    EXPECT_EQ(chat().msgs()[0].content, "Как пополнить?");
    EXPECT_TRUE(composer()->field()->draft().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !chat().busy(); }));
    EXPECT_EQ(chat().msgs().last().content, "Ответ");
}

TEST_F(HelpPanelTest, EveryWayOfClosingGivesTheFocusBack) {
    struct Case {
        const char* name;
        std::function<void(HelpPanelTest&)> close;
    };
    const Case cases[] = {
        {"close button", [](HelpPanelTest& t) { RealInput::click(t.card()->closeButton()); }},
        {"escape in the field",
         [](HelpPanelTest& t) {
             RealInput::click(t.composer()->field());
             RealInput::key(t.shell.get(), Qt::Key_Escape);
         }},
        {"scrim", [](HelpPanelTest& t) { RealInput::click(t.shell->helpPanel(), QPoint(40, 400)); }},
        {"the shell", [](HelpPanelTest& t) { t.state().setShowHelp(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        ShellButton* help = shell->topBar()->helpButton();
        store->setShowHelp(false);
        ASSERT_TRUE(closes());
        help->setFocus(Qt::TabFocusReason);
        RealInput::key(shell.get(), Qt::Key_Space);
        ASSERT_TRUE(shell->helpPanel());
        EXPECT_TRUE(shell->helpPanel()->isAncestorOf(QApplication::focusWidget()));
        c.close(*this);
        ASSERT_TRUE(closes());
        EXPECT_EQ(QApplication::focusWidget(), help);
        shell.reset();
    }
}

namespace {

// How strongly `w` is drawn against its card: the fades of the effects
// between them (the card's own fade is the card's).
qreal strengthIn(QWidget* w, QWidget* card) {
    qreal strength = 1;
    for (QWidget* a = w; a && a != card; a = a->parentWidget()) {
        QGraphicsEffect* e = a->graphicsEffect();
        if (!e || !e->isEnabled()) continue;
        if (auto* reveal = qobject_cast<Reveal*>(e)) strength *= reveal->look().opacity;
        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(e)) strength *= fade->opacity();
    }
    return strength;
}

}  // namespace

// The empty card comes in as one piece: at every frame of its entrance its
// texts stand where the settled card has them, none over another, and each
// is exactly as strong as the card itself, which fades in.
TEST_F(HelpPanelTest, TheEntranceDrawsTheSettledCardFadingIn) {
    struct Seen {
        QString text;
        QRectF at;  // in the card
        qreal strength;
    };
    shell = std::make_unique<AppShell>(*store, menus);
    shell->resize(1150, 780);
    shell->show();
    QApplication::setActiveWindow(shell.get());
    RealInput::turn();
    const auto frame = [&](const QString& shot = QString()) {
        HelpCard* c = card();
        const PaintLogGuard paintLogBack;
        PaintLog::setOn(true);
        const QPixmap pixels = shell->grab();
        QList<Seen> seen;
        for (const PaintLog::Text& t : PaintLog::takeTexts())
            if (t.widget && (t.widget == c || c->isAncestorOf(t.widget)) && t.widget->isVisibleTo(c))
                seen.append({t.text, t.ink.translated(t.widget->mapTo(c, QPoint())), strengthIn(t.widget, c)});
        PaintLog::setOn(false);
        if (!shot.isEmpty()) pixels.save(shotPath(shot));
        return seen;
    };

    AnimClock::setInstant(false);
    AnimClock::setManualTime(10.0);
    RealInput::click(shell->topBar()->helpButton());
    ASSERT_TRUE(shell->helpPanel());
    ASSERT_TRUE(card()->conversation()->findChild<HelpEmpty*>());
    QList<QList<Seen>> frames;
    QList<qreal> cardFades;
    for (int i = 0; i < 40; ++i) {
        AnimClock::advance(0.03);
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(card()->graphicsEffect());
        cardFades << (fade && fade->isEnabled() ? fade->opacity() : 1.0);
        frames << frame(i == 3 ? QStringLiteral("help_entrance_mid") : QString());
    }
    AnimClock::advance(2);
    AnimClock::setManualTime(std::nullopt);
    AnimClock::setInstant(true);
    const QList<Seen> settled = frame(QStringLiteral("help_entrance_settled"));
    ASSERT_GE(settled.size(), 5);
    ASSERT_GT(cardFades.first(), 0);
    ASSERT_LT(cardFades.first(), 1) << "the first frames are the card's entrance";

    for (qsizetype f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE(QString("frame %1, card at %2").arg(f).arg(cardFades[f]).toStdString());
        const QList<Seen>& now = frames[f];
        for (const Seen& s : settled) {
            const bool there = std::any_of(now.begin(), now.end(), [&](const Seen& o) {
                return o.text == s.text && std::abs(o.at.left() - s.at.left()) < 0.5 &&
                       std::abs(o.at.top() - s.at.top()) < 0.5 && std::abs(o.at.width() - s.at.width()) < 0.5 &&
                       std::abs(o.at.height() - s.at.height()) < 0.5;
            });
            EXPECT_TRUE(there) << "«" << qPrintable(s.text) << "» is not where the settled card has it";
        }
        for (qsizetype a = 0; a < now.size(); ++a) {
            EXPECT_NEAR(now[a].strength, 1, 0.001) << "«" << qPrintable(now[a].text) << "» fades apart from its card";
            for (qsizetype b = a + 1; b < now.size(); ++b) {
                const QRectF both = now[a].at & now[b].at;
                EXPECT_FALSE(both.width() > 2 && both.height() > 2)
                    << "«" << qPrintable(now[b].text) << "» is drawn over «" << qPrintable(now[a].text) << "»";
            }
        }
    }
}

TEST_F(HelpPanelTest, AskedForAgainWhileClosingItStays) {
    QPointer<HelpPanel> panel = open();
    ASSERT_TRUE(panel);
    // The answers page asks for help again while the panel closes: within the
    // click's own turn of the loop, after the close began, so however slow the
    // machine the close cannot have ended before the ask.
    std::optional<bool> closingWhenAsked, closingAfter;
    QObject::connect(card()->closeButton(), &QAbstractButton::clicked, panel, [&] {
        closingWhenAsked = panel->closing();
        store->setShowHelp(true);
        closingAfter = panel->closing();
    });
    RealInput::click(card()->closeButton());
    ASSERT_TRUE(panel) << "the panel was removed";
    ASSERT_TRUE(closingWhenAsked.has_value()) << "the click did not reach the close button";
    EXPECT_TRUE(*closingWhenAsked);
    EXPECT_FALSE(*closingAfter);
    EXPECT_FALSE(panel->closing());
    // Past the time the dropped clearing was due, it still stands.
    QTest::qWait(HelpPanel::kClearAfterMs + 150);
    ASSERT_TRUE(panel) << "the panel was removed";
    EXPECT_TRUE(store->showHelp());
    EXPECT_EQ(shell->helpPanel(), panel.data());
}

TEST_F(HelpPanelTest, ANarrowWindowFillsWithTheSameConversation) {
    HelpPanel* panel = open(700);
    EXPECT_FALSE(panel->full());
    EXPECT_EQ(card()->geometry(), HelpPanel::cardIn(shell->rect(), false));
    chat().seed({{QUuid::createUuid(), "user", "Привет", {}}}, std::nullopt);
    shell->resize(600, 780);
    RealInput::turn();
    EXPECT_EQ(shell->helpPanel(), panel);
    EXPECT_TRUE(panel->full());
    EXPECT_EQ(card()->geometry(), shell->rect());
    EXPECT_EQ(chat().msgs().size(), 1);
    // No scrim: a press at the edge is the card's own.
    RealInput::click(card(), QPoint(5, 300));
    EXPECT_TRUE(store->showHelp());
    EXPECT_FALSE(panel->closing());
}

TEST_F(HelpPanelTest, DroppedFilesAreLocalRegularAndAtMostFour) {
    open();
    QStringList six;
    for (int i = 1; i <= 6; ++i) six << writeImage(QString("shot%1.png").arg(i));
    drop(six);
    ASSERT_TRUE(waitUntil([&] { return chat().files().size() == 4; }));
    RealInput::turn();
    ASSERT_EQ(chat().files().size(), 4);
    EXPECT_EQ(composer()->chips().size(), 4);
    // The first four dropped, whichever read finished first.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(chat().files()[i].name, QString("shot%1.png").arg(i + 1));

    // Refused silently: text, a folder, a pipe, a PDF over its limit, a remote file.
    while (!chat().files().isEmpty()) chat().removeFile(chat().files().first().id);
    QFile text(dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just text");
    text.close();
    QDir(dir.path()).mkdir("folder");
    const QString fifo = dir.filePath("pipe.png");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QFile big(dir.filePath("big.pdf"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("%PDF-1.4\n");
    ASSERT_TRUE(big.resize(20'000'001));
    big.close();
    const QString good = writeImage("last.png");
    // One drop is read in its order: when the last file is in, the others were passed over.
    drop({text.fileName(), dir.filePath("folder"), fifo, big.fileName(), good});
    ASSERT_TRUE(waitUntil([&] { return !chat().files().isEmpty(); }));
    RealInput::turn();
    ASSERT_EQ(chat().files().size(), 1);
    EXPECT_EQ(chat().files()[0].name, "last.png");
}

// The paperclip's picker, opened by a click and answered by keys: pictures
// are named by their place in the pick (a file that is no picture leaves a
// gap), a PDF keeps its own name and goes with the next message, and picks
// are not held to the drop's limit of four.
TEST_F(HelpPanelTest, PickedScreenshotsAndPdfsReachTheMessage) {
    svc.on("POST", "/api/support/chat", Answer::stream({"data: {\"t\":\"Ок\"}\n\n"}));
    open();
    const auto pick = [&](const QStringList& paths) {
        RealInput::click(composer()->attachButton());
        QFileDialog* picker = DialogKeys::waitForDialog();
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->windowTitle(), "Прикрепить скриншот или PDF");
        DialogKeys::answer(picker, paths.size() == 1 ? paths[0] : '"' + paths.join("\" \"") + '"');
        ASSERT_TRUE(QTest::qWaitFor([&] { return !DialogKeys::waitForDialog(0); }, 20000));
    };
    QFile notPicture(dir.filePath("b.png"));
    ASSERT_TRUE(notPicture.open(QIODevice::WriteOnly));
    notPicture.write("not a picture");
    notPicture.close();
    pick({writeImage("a.png"), notPicture.fileName(), writeImage("c.png")});
    ASSERT_TRUE(waitUntil([&] { return chat().files().size() == 2; }));
    EXPECT_EQ(chat().files()[0].name, "screenshot-1.jpg");
    EXPECT_EQ(chat().files()[1].name, "screenshot-3.jpg");

    QFile pdf(dir.filePath("invoice.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n%tavlen\n");
    pdf.close();
    pick({pdf.fileName()});
    ASSERT_TRUE(waitUntil([&] { return chat().files().size() == 3; }));
    EXPECT_EQ(chat().files()[2].name, "invoice.pdf");
    EXPECT_EQ(chat().files()[2].kind, Attachment::Kind::pdf);
    pick({writeImage("d.png"), writeImage("e.png")});
    ASSERT_TRUE(waitUntil([&] { return chat().files().size() == 5; }));
    EXPECT_EQ(chat().files()[3].name, "screenshot-1.jpg");
    EXPECT_EQ(chat().files()[4].name, "screenshot-2.jpg");

    // The next message carries the PDF, under its name and with its bytes.
    type("Вот счёт");
    QTest::keyClick(RealInput::windowOf(shell.get()), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !svc.requestsTo("POST", "/api/support/chat").isEmpty(); }));
    const QJsonArray sent = svc.last().json().value("messages").toArray();
    ASSERT_FALSE(sent.isEmpty());
    QStringList names;
    for (const QJsonValue f : sent.last().toObject().value("files").toArray()) {
        names << f.toObject().value("name").toString();
        if (f.toObject().value("name") == "invoice.pdf") {
            EXPECT_EQ(f.toObject().value("media_type").toString(), "application/pdf");
            EXPECT_EQ(QByteArray::fromBase64(f.toObject().value("data").toString().toLatin1()),
                      "%PDF-1.4\n%tavlen\n");
        }
    }
    EXPECT_TRUE(names.contains("invoice.pdf")) << names.join(", ").toStdString();
}

// With reduced motion the face of the reply under way is drawn still: two
// paints half a sweep apart show it alike. With motion they do not.
TEST_F(HelpPanelTest, TheReplyUnderWayHoldsItsFaceStillWithReducedMotion) {
    Answer slow = Answer::stream({"data: {\"t\":\"Проверьте ключ\"}\n\n", "data: {\"t\":\".\"}\n\n"});
    slow.stallAfterChunk = 0;
    svc.on("POST", "/api/support/chat", slow);
    MotionWishKept kept(400.0);
    open();
    HelpConversation* list = card()->conversation();
    RealInput::click(list->emptyState()->chipButtons().at(2));
    ASSERT_TRUE(waitUntil([&] { return chat().live() == QString("Проверьте ключ"); }));
    RealInput::turn();
    const QRectF row = list->rowRects().last();
    const QRect face = QRectF(row.left(), row.top() + HelpConversation::kFaceDrop - list->verticalScrollBar()->value(),
                              HelpConversation::kFace, HelpConversation::kFace)
                           .toAlignedRect()
                           .adjusted(-4, -4, 4, 4)
                           .intersected(list->viewport()->rect());
    ASSERT_FALSE(face.isEmpty());
    // The viewport painted afresh now and half a sweep (0.8 s) later.
    auto twoPaints = [&] {
        const QImage a = list->viewport()->grab().toImage().copy(face);
        AnimClock::advance(0.8);
        const QImage b = list->viewport()->grab().toImage().copy(face);
        return std::make_pair(a, b);
    };
    for (const bool reduced : {false, true}) {
        Motion::set(reduced);
        const auto [a, b] = twoPaints();
        if (reduced)
            EXPECT_EQ(a, b) << "the face moved with reduced motion";
        else
            EXPECT_NE(a, b) << "the face stood still with motion";
    }
}

// The dots of a reply still on its way say the work goes on: they pulse on
// screen under the reduce-motion wish too, while the face beside them
// stands still.
TEST_F(HelpPanelTest, TheDotsOfAReplyOnItsWayPulseUnderReducedMotion) {
    Answer held = Answer::stream({"data: {\"t\":\"Проверьте ключ\"}\n\n"});
    held.stallBeforeHead = true;
    svc.on("POST", "/api/support/chat", held);
    MotionWishKept kept(400.0);
    Motion::set(true);
    open();
    HelpConversation* list = card()->conversation();
    RealInput::click(list->emptyState()->chipButtons().at(2));
    ASSERT_TRUE(waitUntil([&] { return chat().live() == QString(); }));
    RealInput::turn();
    // The conversation as the window shows it, read from its backing store:
    // nothing is painted again for it.
    const QRect view(list->viewport()->mapTo(shell.get(), QPoint()), list->viewport()->size());
    auto shown = [&] { return windowShows(*shell).copy(view); };
    const QImage before = shown();
    for (int i = 0; i < 30; ++i) {
        AnimClock::advance(1.0 / 60);
        QApplication::processEvents();
    }
    EXPECT_NE(shown(), before) << "the dots stood still";
    // The question has reached the service, which holds its answer: only
    // then can it be answered.
    ASSERT_TRUE(waitUntil([&] { return !svc.requestsTo("POST", "/api/support/chat").isEmpty(); }));
    svc.answerHeld(Answer::stream({"data: {\"t\":\"Проверьте ключ\"}\n\n"}));
    ASSERT_TRUE(waitUntil([&] { return !chat().busy(); }));
}

// While a reply is on its way a frame repaints the dots and the face beside
// them, nothing else of the panel (under it lies the card and the window),
// at most thirty times a second, with motion and under the reduce-motion
// wish alike; and the dots still pulse.
TEST_F(HelpPanelTest, AReplyOnItsWayRepaintsItsDotsAlone) {
    Answer held = Answer::stream({"data: {\"t\":\"Проверьте ключ\"}\n\n"});
    held.stallBeforeHead = true;
    svc.on("POST", "/api/support/chat", held);
    // A finished conversation under the panel: the new-chat screen's dot
    // field would move under it and repaint the panel where it moves.
    Message question;
    question.id = QStringLiteral("u1");
    question.text = QStringLiteral("Вопрос");
    Message reply;
    reply.id = QStringLiteral("a1");
    reply.role = Message::Role::assistant;
    reply.text = QStringLiteral("Ответ.");
    store->setMessages({question, reply});
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        MotionWishKept kept(400.0);
        Motion::set(reduced);
        const qsizetype asked = svc.requestsTo("POST", "/api/support/chat").size();
        open();
        HelpConversation* list = card()->conversation();
        type(reduced ? "Вопрос с тишиной" : "Вопрос");
        QTest::keyClick(RealInput::windowOf(shell.get()), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return chat().live() == QString(); }));
        // The panel's entrance and the question's rise end first.
        for (int i = 0; i < 60; ++i) {
            AnimClock::advance(1.0 / 60);
            QApplication::processEvents();
        }
        const QRect view(list->viewport()->mapTo(shell.get(), QPoint()), list->viewport()->size());
        auto shown = [&] { return windowShows(*shell).copy(view); };
        const QImage before = shown();
        PaintedParts painted;
        PaintedWidgets window;
        list->viewport()->installEventFilter(&painted);
        qApp->installEventFilter(&window);
        for (int i = 0; i < 60; ++i) {
            AnimClock::advance(1.0 / 60);
            QApplication::processEvents();
        }
        qApp->removeEventFilter(&window);
        list->viewport()->removeEventFilter(&painted);
        // Nothing else of the window is painted for them: not the card, the
        // scrim or what lies under the panel. The header's face thinks and
        // paints itself; the caret may blink in the composer meanwhile.
        const QRect typing(composer()->mapTo(shell.get(), QPoint()), composer()->size());
        for (auto it = window.painted.cbegin(); it != window.painted.cend(); ++it) {
            QWidget* w = it.key();
            if (w == list->viewport() || (qobject_cast<TavlenFace*>(w) && card()->isAncestorOf(w))) continue;
            const QRegion there = it.value().translated(w->mapTo(shell.get(), QPoint()));
            EXPECT_TRUE((there - typing).isEmpty()) << "painted for the dots: " << w->metaObject()->className();
        }
        for (int i = 0; i < 30; ++i) {
            AnimClock::advance(1.0 / 60);
            QApplication::processEvents();
        }
        EXPECT_GT(painted.paints, 0);
        EXPECT_LE(painted.paints, 31) << "frames in a second";
        // The reply's row: the face and the dots, with the face's glow.
        const QRectF live = list->rowRects().last().translated(0, -list->verticalScrollBar()->value());
        const qreal reach = 24;
        const QRectF own(live.left() - reach, live.top() - reach,
                         HelpConversation::kFace + HelpConversation::kFaceGap + 3 * HelpConversation::kDot +
                             2 * HelpConversation::kDotGap + 2 * reach,
                         live.height() + 2 * reach);
        for (const QRect& part : painted.parts)
            EXPECT_TRUE(own.contains(QRectF(part))) << "painted beyond the dots: " << part.x() << "," << part.y()
                                                    << " " << part.width() << "x" << part.height();
        EXPECT_NE(shown(), before) << "the dots stood still";
        ASSERT_TRUE(waitUntil([&] { return svc.requestsTo("POST", "/api/support/chat").size() == asked + 1; }));
        svc.answerHeld(Answer::stream({"data: {\"t\":\"Проверьте ключ\"}\n\n"}));
        ASSERT_TRUE(waitUntil([&] { return !chat().busy(); }));
        shell.reset();
        RealInput::turn();
    }
}

// Open over the new-chat screen, whose dot field moves under the scrim: the
// field's frames repaint the scrim where the field shows through, and of
// the card nothing but its rounded corners' smoothed edge; the faces in the
// card, glancing and blinking meanwhile, paint themselves alone.
TEST_F(HelpPanelTest, OverTheNewChatTheFieldsFramesLeaveTheCardAlone) {
    MotionWishKept kept(400.0);
    Motion::set(false);
    open();
    auto ticks = [](int n) {
        for (int i = 0; i < n; ++i) {
            AnimClock::advance(1.0 / 60);
            QApplication::processEvents();
        }
    };
    ticks(120);  // the panel's entrance and the new-chat screen's are over
    ASSERT_FALSE(card()->graphicsEffect());
    auto* field = shell->findChild<DotField*>();
    ASSERT_TRUE(field && field->isVisible() && field->isAnimating());
    PaintedWidgets window;
    qApp->installEventFilter(&window);
    ticks(120);
    qApp->removeEventFilter(&window);
    EXPECT_FALSE(window.painted.value(field).isEmpty()) << "the field stood still";
    EXPECT_FALSE(window.painted.value(shell->helpPanel()).isEmpty()) << "the scrim over it was not painted";
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card()->rect()), HelpCard::kRadius, HelpCard::kRadius);
    const QRegion solid = coveredPixels(shape);
    for (auto it = window.painted.cbegin(); it != window.painted.cend(); ++it) {
        QWidget* w = it.key();
        if (w == card())
            EXPECT_FALSE(it.value().intersects(solid)) << "the card painted inside its edge";
        else if (card()->isAncestorOf(w) && !qobject_cast<TavlenFace*>(w))
            ADD_FAILURE() << "painted for the field's frames: " << w->metaObject()->className();
    }
}

TEST(HelpDots, PulseOneBehindTheOther) {
    const double t = 1.2 * 3;
    EXPECT_NEAR(HelpConversation::dotOpacity(0, t), 0.675, 1e-9);
    EXPECT_NEAR(HelpConversation::dotOpacity(1, t), 0.445, 1e-3);
    EXPECT_NEAR(HelpConversation::dotOpacity(2, t), 0.35, 1e-9);
}

// A reply poured as fast as the connection carries it: the panel takes
// megabytes of pieces, shows them as they grow, and the user's keys reach
// the composer meanwhile; the bound on a reply's length then ends it with
// what came and its reason.
TEST_F(HelpPanelTest, AReplyPouredAsFastAsItComesLeavesThePanelTheUsers) {
    LongestBodyGuard bound(8 << 20);
    Answer pouring = Answer::unendingEvents();
    pouring.endlessItem = "data: {\"t\":\"поток \"}\n\n";
    svc.on("POST", "/api/support/chat", pouring);
    open();
    type("Вопрос");
    QTest::keyClick(RealInput::windowOf(shell.get()), Qt::Key_Return);
    RealInput::turn();
    ASSERT_EQ(chat().msgs().size(), 1);

    // Megabytes went out, and the panel shows pieces of them.
    const qint64 before = svc.bytesSent();
    ASSERT_TRUE(waitUntil([&] {
        RealInput::turn();
        return svc.bytesSent() - before > (4 << 20) && chat().live() && chat().live()->startsWith("поток поток");
    }, 60000));
    type("Ещё");
    EXPECT_EQ(chat().draft(), "Ещё");

    ASSERT_TRUE(waitUntil([&] {
        RealInput::turn();
        return !chat().live() && svc.endlessWriting() == 0;
    }, 60000));
    ASSERT_EQ(chat().msgs().size(), 2);
    EXPECT_TRUE(chat().msgs()[1].content.startsWith("поток поток"));
    EXPECT_TRUE(chat().msgs()[1].content.endsWith("Ответ сервиса не удалось прочитать."));
}

// Run alone by the rows below, one per shape of answer: the heap of a
// process that ran other tests says nothing. Tens of megabytes of the shape
// pour into the panel until the bound on a reply's length ends them; what
// the process holds for them meanwhile and after (the freed heap handed
// back first) is a few times the text as the program keeps it (two bytes a
// character), not tens of times.
TEST_F(HelpPanelTest, DISABLED_ALongReplyHoldsAFewTimesItsTextAlone) {
    const AnswerShape& shape = kAnswerShapes[qEnvironmentVariableIntValue("TAVLEN_ANSWER_SHAPE")];
    const auto event = [](const QString& text) {
        return "data: " + QJsonDocument(QJsonObject{{"t", text}}).toJson(QJsonDocument::Compact) + "\n\n";
    };
    LongestBodyGuard bound(40 << 20);
    Answer pouring = Answer::unendingEvents();
    if (*shape.start) pouring.endlessStart += event(QString::fromUtf8(shape.start));
    pouring.endlessItem = event(QString::fromUtf8(shape.piece).repeated(16));
    svc.on("POST", "/api/support/chat", pouring);
    open();
    type("Вопрос");
    returnFreedMemory();
    const qint64 before = residentBytes();
    QTest::keyClick(RealInput::windowOf(shell.get()), Qt::Key_Return);
    qint64 peak = before;
    ASSERT_TRUE(waitUntil([&] {
        RealInput::turn();
        peak = std::max(peak, residentBytes());
        return !chat().live() && svc.endlessWriting() == 0;
    }, 170000));
    ASSERT_EQ(chat().msgs().size(), 2);
    RealInput::turn();
    returnFreedMemory();
    const qint64 held = residentBytes() - before;
    const qint64 text = chat().msgs()[1].content.size() * 2;
    std::printf("%s: text %lld MB, peak %lld MB (%.1f times), held %lld MB (%.1f times)\n", shape.name, text >> 20,
                (peak - before) >> 20, double(peak - before) / double(text), held >> 20, double(held) / double(text));
    EXPECT_GT(text, 32 << 20);
    EXPECT_LT(peak - before, 4 * text);
    EXPECT_LT(held, 4 * text);
}

class HelpReplyMemory : public ::testing::TestWithParam<int> {};

TEST_P(HelpReplyMemory, HoldsAFewTimesItsText) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory in quarantine by design";
#endif
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVLEN_ANSWER_SHAPE"), QString::number(GetParam()));
    const ChildTest run = runChildTest(QStringLiteral("HelpPanelTest.DISABLED_ALongReplyHoldsAFewTimesItsTextAlone"), env);
    EXPECT_TRUE(run.passed()) << run.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shapes, HelpReplyMemory, ::testing::Range(0, int(std::size(kAnswerShapes))),
                         [](const auto& info) { return std::string(kAnswerShapes[info.param].name); });
