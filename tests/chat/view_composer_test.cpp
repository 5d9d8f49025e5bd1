// The composer: its keys, its limits, what it sends, how files come in by
// drop and importer, and its chips and controls; screenshots of it with
// attachments and with its menus open.
#include <QAccessible>
#include <QBuffer>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "agent/repo_chip.h"
#include "design/t.h"
#include "chat/attachment_strip.h"
#include "chat/bottom_composer.h"
#include "chat/clip_button.h"
#include "chat/composer_field.h"
#include "chat/drop_intake.h"
#include "chat/error_banner.h"
#include "chat/mode_chip.h"
#include "chat/model_chip.h"
#include "chat/send_button.h"
#include "design/menu_button.h"
#include "design/menu_row.h"
#include "design/fonts.h"
#include "design/paint_log.h"
#include "support/real_input.h"
#include "view_composer_fixture.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

// The search stops at direct children, so a row nested in another container inside the box would
// not be found. The tests compare titles by position, so they rely on the rows being children in
// menu order.
QList<MenuRow*> rowsOf(QWidget* box) {
    return box->findChildren<MenuRow*>(Qt::FindDirectChildrenOnly);
}

// Opens the menu of `button` with a real click and hands back its rows.
QList<MenuRow*> openRows(MenuLayer* layer, QWidget* button) {
    RealInput::click(button);
    // If the click opened no card the list is empty, so a caller must assert on its size or titles
    // before it indexes a row.
    if (!layer->card() || !layer->card()->content()) return {};
    return rowsOf(layer->card()->content());
}

QStringList titles(const QList<MenuRow*>& rows) {
    QStringList out;
    for (auto* r : rows) out << r->title();
    return out;
}

// Name and provider are optional so that a test can tell an absent value from an empty one: the
// provider menu test passes both std::nullopt and "" as a name and expects the id as the row's
// title in both cases.
ModelInfo model(const QString& id, std::optional<QString> name, std::optional<QString> provider) {
    ModelInfo m;
    m.id = id;
    m.display_name = std::move(name);
    m.provider = std::move(provider);
    return m;
}

// Every call makes a new random id, so two attachments with the same name and bytes are still
// different ones. The strip tests depend on this when they check which attachment is left.
Attachment attachment(const QString& name, Attachment::Kind kind, const QByteArray& data) {
    return Attachment{QUuid::createUuid(), name, kind, data, QString(), std::nullopt};
}

}  // namespace

class ComposerTest : public ComposerFixture {};

TEST_F(ComposerTest, ReturnSendsAndShiftOrAltReturnBreaksTheLine) {
    const struct {
        const char* name;
        QString draft;
        bool attach;
        bool running;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool sends;
        QString after;  // the field's text after the key when nothing is sent
    } cases[] = {
        {"plain return", "привет", false, false, Qt::Key_Return, Qt::NoModifier, true, ""},
        {"keypad enter", "привет", false, false, Qt::Key_Enter, Qt::KeypadModifier, true, ""},
        {"control return", "привет", false, false, Qt::Key_Return, Qt::ControlModifier, true, ""},
        {"meta return", "привет", false, false, Qt::Key_Return, Qt::MetaModifier, true, ""},
        {"shift return", "привет", false, false, Qt::Key_Return, Qt::ShiftModifier, false, "привет\n"},
        {"alt return", "привет", false, false, Qt::Key_Return, Qt::AltModifier, false, "привет\n"},
        {"blank draft", "  \n \t ", false, false, Qt::Key_Return, Qt::NoModifier, false, "  \n \t "},
        {"only a file", "", true, false, Qt::Key_Return, Qt::NoModifier, true, ""},
        {"while running", "привет", false, true, Qt::Key_Return, Qt::NoModifier, false, "привет"},
    };
    for (const auto& c : cases) {
        // Each case starts from a new store, or messages and drafts of the case before would count
        // for this one. The Host is local to the loop body, so it is gone before the next round
        // replaces the store its widgets were built on.
        store = std::make_unique<Store>();
        Host host(1180);
        auto* composer = place(host, QRect(0, 0, 900, 200));
        // The draft is set after the composer exists, so it has to reach the field through the
        // store. The expected "привет\n" also holds the caret to the end of the text: a caret at
        // the start would give "\nпривет".
        store->setDraft(c.draft);
        if (c.attach) store->attach(QList<QPair<QString, QByteArray>>{{"notes.txt", "hello"}});
        store->setRunning(c.running);
        QTest::keyClick(composer->field(), c.key, c.mods);
        EXPECT_EQ(!store->messages().isEmpty(), c.sends) << c.name;
        // When nothing is sent, the field and the stored draft must agree. The blank draft has to
        // come back unchanged, so a refused Return neither trims the text nor adds a line break to
        // it.
        if (!c.sends) {
            EXPECT_EQ(composer->field()->toPlainText(), c.after) << c.name;
            EXPECT_EQ(store->draft(), c.after) << c.name;
        } else {
            EXPECT_TRUE(composer->field()->toPlainText().isEmpty()) << c.name;
            EXPECT_TRUE(store->attachments().isEmpty()) << c.name;
        }
        store->setRunning(false);
    }
}

TEST_F(ComposerTest, StaysEditableWhileAnAnswerRuns) {
    Host host(1180);
    auto* composer = place(host, QRect(0, 0, 900, 200));
    store->setRunning(true);
    QTest::keyClicks(composer->field(), "abc");
    QTest::keyClick(composer->field(), Qt::Key_Return);
    // Exactly "abc": while an answer runs, Return does not send and does not fall through to the
    // editor as a line break either.
    EXPECT_EQ(store->draft(), "abc");
    EXPECT_TRUE(store->messages().isEmpty());
    EXPECT_TRUE(composer->sendButton()->running());
    EXPECT_FALSE(composer->clipButton()->isEnabled());
}

TEST_F(ComposerTest, FieldGrowsToNineLinesThenScrolls) {
    Host host(1180);
    auto* composer = place(host, QRect(0, 0, 900, 400));
    auto* field = composer->field();
    // The empty field gives the height of one line, the unit for the check at the end.
    const int one = field->height();
    EXPECT_EQ(field->visibleLines(), 1);
    QStringList lines;
    for (int n = 1; n <= 12; ++n) {
        lines << QString("строка %1").arg(n);
        store->setDraft(lines.join('\n'));
        settle();
        // The count follows the text up to the limit and then stands still: 8 lines show 8, while
        // 10, 11 and 12 lines all show 9.
        EXPECT_EQ(field->visibleLines(), std::min(n, 9)) << n;
    }
    // The height of one line was read as a whole number, so its rounding error is multiplied by
    // nine; the tolerance allows one pixel for each line.
    EXPECT_NEAR(field->height(), 9 * one, 9);
    // The draft is the field's text both ways.
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_TRUE(store->draft().endsWith("a"));
}

TEST_F(ComposerTest, SizesFollowTheWindowWidth) {
    // The widths come in pairs around two thresholds. From 639 to 640 the flexible space appears,
    // the send button goes from 40 to 36 and the clip button from 40 to 32. From 767 to 768 only
    // the text changes, from 16 to 15.
    const struct {
        int width;
        qreal text;
        bool flex;
        int send;
        int clip;
    } cases[] = {{639, 16, false, 40, 40}, {640, 16, true, 36, 32}, {767, 16, true, 36, 32}, {768, 15, true, 36, 32}};
    for (const auto& c : cases) {
        Host host(c.width);
        auto* composer = place(host, QRect(0, 0, c.width, 240));
        EXPECT_EQ(composer->field()->textSize(), c.text) << c.width;
        EXPECT_EQ(composer->hasFlexibleSpace(), c.flex) << c.width;
        EXPECT_EQ(composer->sendButton()->sizeHint().width(), c.send) << c.width;
        EXPECT_EQ(composer->clipButton()->sizeHint().width(), c.clip) << c.width;
    }
}

TEST_F(ComposerTest, EmbeddedTextRowIsAtLeast76High) {
    Host host(1180);
    auto* embedded = new Composer(*store, host.menus, true, &host.root);
    auto* docked = new Composer(*store, host.menus, false, &host.root);
    embedded->setGeometry(0, 0, 800, 300);
    // The docked composer gets exactly the height it asks for, so its text row is compared at its
    // own size and not with spare room handed to it.
    docked->setGeometry(0, 300, 800, docked->sizeHint().height());
    host.finish();
    EXPECT_GE(embedded->field()->parentWidget()->height(), 76);
    EXPECT_LT(docked->field()->parentWidget()->height(), 76);
    EXPECT_GT(embedded->frameHeight(), docked->frameHeight());
}

TEST_F(ComposerTest, SendButtonFollowsCanSendAndRunning) {
    Host host(1180);
    auto* composer = place(host, QRect(0, 0, 900, 200));
    auto* send = composer->sendButton();
    EXPECT_FALSE(send->sendEnabled());
    // A draft of spaces and line breaks counts as empty: the button stays off, and a real click on
    // it must not send either.
    store->setDraft(" \n ");
    EXPECT_FALSE(composer->canSend());
    EXPECT_FALSE(send->sendEnabled());
    RealInput::click(send);
    EXPECT_TRUE(store->messages().isEmpty());
    store->setDraft("x");
    EXPECT_TRUE(send->sendEnabled());
    EXPECT_EQ(send->toolTip(), "Отправить (↵)");
    store->setRunning(true);
    EXPECT_TRUE(send->running());
    EXPECT_EQ(send->toolTip(), "Остановить");
    // Stopping with no task changes nothing, and never sends.
    RealInput::click(send);
    EXPECT_TRUE(store->running());
    EXPECT_EQ(store->draft(), "x");
    // The click above left the store running, so the test ends the run itself. The same button
    // then sends again, and the draft "x" kept during the run is what goes out.
    store->setRunning(false);
    RealInput::click(send);
    // At least one, since the test does not fix how many messages one send adds to the list.
    EXPECT_EQ(store->messages().size() >= 1, true);
    EXPECT_TRUE(store->draft().isEmpty());
}

TEST_F(ComposerTest, TakesTheFocusWhenShownAndOnEveryRequest) {
    Host host(1180);
    auto* composer = new Composer(*store, host.menus, false, &host.root);
    composer->setGeometry(0, 0, 900, 200);
    // A second widget that can hold the focus is needed, or there would be nowhere to move it away
    // to before the request.
    auto* other = new QLineEdit(&host.root);
    other->setGeometry(0, 300, 100, 30);
    host.finish();
    // This asks the window for its own focus child, which Qt keeps even while the window is not
    // active. QApplication::focusWidget() would be null then.
    EXPECT_EQ(host.root.focusWidget(), composer->field());
    other->setFocus();
    EXPECT_EQ(host.root.focusWidget(), other);
    // A request is a counter raised by one, so its value always differs from the last one and the
    // composer can notice the change.
    store->setFocusComposer(store->focusComposer() + 1);
    EXPECT_EQ(host.root.focusWidget(), composer->field());
    EXPECT_TRUE(composer->focused());
}

TEST_F(ComposerTest, FileTooLargeIsRefusedByNameWithoutBeingRead) {
    // A sparse file of 30 GB: reading it would never finish in a test.
    const QString huge = files.filePath("huge.log");
    {
        // The inner block closes the file before readFile opens it by path.
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(30LL * 1000 * 1000 * 1000));
    }
    const DropIntake::Read r = DropIntake::readFile(huge);
    EXPECT_EQ(r.outcome, DropIntake::Read::Outcome::tooLarge);
    EXPECT_TRUE(r.data.isEmpty());
    // The name is filled in on a refusal too, because the error line has to say which file was
    // turned down.
    EXPECT_EQ(r.name, "huge.log");

    // The limit depends on the kind of file. Text passes at exactly 400,000 bytes and fails at
    // 400,001, while a PDF of 500,000 bytes still passes. An empty file is a valid result with no
    // data, not a failed read.
    const struct {
        const char* name;
        QByteArray data;
        DropIntake::Read::Outcome outcome;
    } cases[] = {
        {"limit.txt", QByteArray(400'000, 'a'), DropIntake::Read::Outcome::ok},
        {"over.txt", QByteArray(400'001, 'a'), DropIntake::Read::Outcome::tooLarge},
        {"big.pdf", QByteArray(500'000, 'a'), DropIntake::Read::Outcome::ok},
        {"photo.png", png(), DropIntake::Read::Outcome::ok},
        {"empty.txt", QByteArray(), DropIntake::Read::Outcome::ok},
    };
    for (const auto& c : cases) {
        const DropIntake::Read got = DropIntake::readFile(file(c.name, c.data));
        EXPECT_EQ(got.outcome, c.outcome) << c.name;
        if (c.outcome == DropIntake::Read::Outcome::ok) EXPECT_EQ(got.data, c.data) << c.name;
    }
    // A missing path and a directory both give unreadable, an outcome separate from tooLarge:
    // files that can't be read are skipped without a word, while files that are too large are
    // named to the user.
    EXPECT_EQ(DropIntake::readFile(files.filePath("missing.txt")).outcome, DropIntake::Read::Outcome::unreadable);
    EXPECT_EQ(DropIntake::readFile(files.path()).outcome, DropIntake::Read::Outcome::unreadable);
}

TEST_F(ComposerTest, ImporterAttachesInOneCallAndNamesEveryRefusal) {
    Host host(1180);
    auto* composer = place(host, QRect(0, 0, 900, 300));
    const QString huge = files.filePath("дамп.bin");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(5LL * 1000 * 1000 * 1000));
    }
    const QString good = file("notes.txt", "заметки");
    // The length is given because the bytes contain zeros: built from the bare literal, the array
    // would stop after the first 4 bytes instead of holding all 12.
    const QString word = file("report.docx", QByteArray("PK\x03\x04\0\0binary", 12));
    const QString missing = files.filePath("gone.txt");
    int calls = 0;
    QObject::connect(store.get(), &Store::attachmentsChanged, [&] { ++calls; });
    composer->importFiles({good, word, huge, missing});
    // The import finishes later, through the event loop. Waiting for the error alone is enough
    // only as long as the attachments are already in the store when the error is set, which the
    // next assertion requires.
    ASSERT_TRUE(waitUntil([&] { return store->error().has_value(); }));
    ASSERT_EQ(store->attachments().size(), 1);
    EXPECT_EQ(store->attachments().first().name, "notes.txt");
    // The importer adds its files in one change of the list. A drop of several files, tested
    // further down, signals once for each file.
    EXPECT_EQ(calls, 1);
    // The refused files are named in the order they were given, whether for their type or their
    // size. The missing gone.txt is not among them: a file that can't be read is passed over here
    // as well.
    EXPECT_EQ(*store->error(), "Не удалось прикрепить: report.docx, дамп.bin. Подходят фото, PDF и текстовые файлы.");
}

TEST_F(ComposerTest, DroppedFileTooLargeIsNamedOnTheErrorLine) {
    Host host(1180);
    auto* composer = new Composer(*store, host.menus, false, &host.root);
    host.finish();
    const QString huge = files.filePath("видео.mov");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(8LL * 1000 * 1000 * 1000));
    }
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(huge)});
    // True means only that the composer took the drop. The file is judged afterwards, so the
    // refusal arrives later through the store's error.
    EXPECT_TRUE(composer->takeDrop(mime));
    ASSERT_TRUE(waitUntil([&] { return store->error().has_value(); }));
    EXPECT_EQ(*store->error(), "Не удалось прикрепить: видео.mov. Подходят фото, PDF и текстовые файлы.");
    EXPECT_TRUE(store->attachments().isEmpty());
}

TEST_F(ComposerTest, UnreadableDropsAreSkippedSilently) {
    Host host(1180);
    auto* composer = new Composer(*store, host.menus, false, &host.root);
    host.finish();
    // An error is already showing, so the test can tell a silent skip from one that replaces the
    // message or clears it.
    store->setError(QString("прежняя ошибка"));
    QMimeData mime;
    // Three different sources that give no file: a path that does not exist, a directory, and an
    // address that is not local.
    mime.setUrls({QUrl::fromLocalFile(files.filePath("gone.txt")), QUrl::fromLocalFile(files.path()),
                  QUrl("https://example.invalid/x.png")});
    EXPECT_TRUE(composer->takeDrop(mime));
    // Nothing is supposed to change, so there is no condition to wait for. The event loop is run
    // twenty times instead, to give a late result the chance to show up before the checks.
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(store->attachments().isEmpty());
    EXPECT_EQ(store->error(), QString("прежняя ошибка"));
}

TEST_F(ComposerTest, DroppedFilesAttachOneByOneAndImagesWithoutFileAsImagePng) {
    Host host(1180);
    auto* composer = place(host, QRect(0, 0, 900, 300));

    // A drag over the composer marks it with the brand border.
    QMimeData files3;
    files3.setUrls({QUrl::fromLocalFile(file("a.txt", "a")), QUrl::fromLocalFile(file("b.txt", "b")),
                    QUrl::fromLocalFile(file("c.png", png()))});
    // The events carry a point inside the painted frame and are sent straight to the composer, so
    // the test needs no real drag from the system.
    const QPoint at = composer->frame().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &files3, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(composer, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(composer->dropping());
    EXPECT_EQ(composer->borderWidth(), 2);
    EXPECT_EQ(composer->borderColor(), T::brand(0.6));
    int calls = 0;
    QObject::connect(store.get(), &Store::attachmentsChanged, [&] { ++calls; });
    QDropEvent drop(at, Qt::CopyAction, &files3, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(composer, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(composer->dropping());
    EXPECT_EQ(composer->borderWidth(), 1);
    ASSERT_TRUE(waitUntil([&] { return store->attachments().size() == 3; }));
    // One signal per file: each dropped file joins the list on its own, so a slow one need not
    // hold back the others.
    EXPECT_EQ(calls, 3);

    // An image from a source without a file, as raw bytes or as a picture.
    QMimeData bytes;
    QImage jpeg(10, 10, QImage::Format_RGB32);
    jpeg.fill(Qt::blue);
    QByteArray jpegData;
    QBuffer buf(&jpegData);
    buf.open(QIODevice::WriteOnly);
    jpeg.save(&buf, "JPEG");
    // The bytes are JPEG, yet the attachment is expected to be called image.png: with no file
    // behind it there is no name to take, and both ways of handing over an image end in the same
    // fixed name.
    bytes.setData("image/jpeg", jpegData);
    EXPECT_TRUE(composer->takeDrop(bytes));
    QMimeData picture;
    picture.setImageData(jpeg);
    EXPECT_TRUE(composer->takeDrop(picture));
    ASSERT_TRUE(waitUntil([&] { return store->attachments().size() == 5; }));
    // New attachments go to the end of the list, so after the three files the two images stand at
    // 3 and 4, in the order they were dropped.
    EXPECT_EQ(store->attachments()[3].name, "image.png");
    EXPECT_EQ(store->attachments()[3].kind, Attachment::Kind::image);
    EXPECT_EQ(store->attachments()[4].name, "image.png");

    QMimeData text;
    text.setText("just text");
    // Plain text is refused by the static check and by takeDrop alike; the two have to agree, or a
    // drag could be welcomed and its drop then ignored.
    EXPECT_FALSE(DropIntake::acceptable(text));
    EXPECT_FALSE(composer->takeDrop(text));
}

TEST_F(ComposerTest, StripShowsTilesAndRemovesByIdentity) {
    Host host(1180);
    auto* composer = place(host, QRect(0, 0, 900, 300));
    auto* strip = composer->strip();
    EXPECT_TRUE(strip->isHidden());
    const Attachment a = attachment("один.png", Attachment::Kind::image, png());
    // The kind says image but the bytes don't decode, so the tile has to go by the decoded result
    // and not by the declared kind.
    const Attachment broken = attachment("битый.png", Attachment::Kind::image, "not an image");
    const Attachment pdf = attachment("отчёт.pdf", Attachment::Kind::pdf, QByteArray(12'345, 'x'));
    store->setAttachments({a, broken, pdf});
    settle();
    EXPECT_FALSE(strip->isHidden());
    auto tiles = strip->tiles();
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_TRUE(tiles[0]->isImage());
    EXPECT_FALSE(tiles[1]->isImage());  // undecodable bytes show as a file
    EXPECT_FALSE(tiles[2]->isImage());
    EXPECT_EQ(tiles[0]->sizeHint().width(), 64);
    EXPECT_EQ(tiles[2]->sizeHint().height(), 32);
    auto* remove = tiles[1]->findChild<AttachmentRemove*>();
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->accessibleName(), "Убрать битый.png");
    // The middle one of three is removed, and the ids of the two left are checked, so removing by
    // a wrong position would show.
    RealInput::click(remove);
    settle();
    ASSERT_EQ(store->attachments().size(), 2);
    EXPECT_EQ(store->attachments()[0].id, a.id);
    EXPECT_EQ(store->attachments()[1].id, pdf.id);
    store->setAttachments({});
    // With animations instant the strip hides as soon as the list is empty. With a running clock
    // it would stay until the last tile had left, as the next test shows.
    EXPECT_TRUE(strip->isHidden());
}

// A removed tile fades and narrows where it stood for 0.25 s, then goes;
// the strip stays until the last tile has left.
TEST_F(ComposerTest, ARemovedTileLeavesOverAQuarterSecond) {
    Host host(1180);
    auto* composer = place(host, QRect(0, 0, 900, 300));
    auto* strip = composer->strip();
    const Attachment a = attachment("a.txt", Attachment::Kind::text, "a");
    const Attachment b = attachment("b.txt", Attachment::Kind::text, "b");
    store->setAttachments({a, b});
    settle();
    // The clock is frozen at zero before animations are switched on, so the fade starts at a known
    // time and moves only when the test advances it.
    AnimClock::setManualTime(0.0);
    AnimClock::setInstant(false);
    store->setAttachments({b});
    // tiles() leaves out a tile on its way out, though the widget is still a child of the strip.
    // That is why the leaving one is looked up with findChildren.
    EXPECT_EQ(strip->tiles().size(), 1);
    auto* leaving = strip->findChildren<AttachmentTile*>().first();
    for (AttachmentTile* t : strip->findChildren<AttachmentTile*>())
        if (t->leaving()) leaving = t;
    ASSERT_TRUE(leaving->leaving());
    // The full width is read before the clock moves, while the tile has not yet begun to narrow.
    const int full = leaving->width();
    AnimClock::advance(0.1);
    EXPECT_GT(leaving->width(), 0);
    EXPECT_LT(leaving->width(), full);
    store->setAttachments({});
    EXPECT_FALSE(strip->isHidden());  // both tiles still on their way out
    // The first tile began to leave at 0 and the second at 0.1, so they are done at 0.25 and 0.35.
    // This step takes the clock to 0.4, past both.
    AnimClock::advance(0.3);
    EXPECT_TRUE(strip->isHidden());
    EXPECT_TRUE(strip->tiles().isEmpty());
    // The clock's settings are static and outlive this test, so real time and instant animations
    // are put back for the tests that follow.
    AnimClock::setManualTime(std::nullopt);
    AnimClock::setInstant(true);
}

TEST_F(ComposerTest, ModelMenuGroupsByProviderAndPicks) {
    Host host(1180);
    auto* chip = new ModelChip(*store, host.menus, false, MenuSide::above, &host.root);
    host.finish();
    // No models yet: the loading note, then the separator and the add row.
    {
        // The box from items() has no parent to delete it here, so the test holds it in a
        // unique_ptr.
        std::unique_ptr<QWidget> box(chip->items(host.menus));
        // The loading note is not a MenuRow, so the only title found is that of the add row.
        EXPECT_EQ(titles(rowsOf(box.get())), QStringList{"Добавить своего провайдера"});
        EXPECT_TRUE(box->findChild<MenuSeparator*>());
    }
    ModelInfo own = model("my-llama", "", "own");
    own.provider_name = "Домашний";
    store->setModels({model("claude-sonnet-5-5", "Sonnet", "anthropic"), model("gpt-x", std::nullopt, "openai"), own,
                      model("opus", "Opus", "anthropic")});
    store->setModel("gpt-x");
    std::unique_ptr<QWidget> box(chip->items(host.menus));
    auto rows = rowsOf(box.get());
    // The user's own provider comes first although its model was third in the list. Opus, given
    // last, joins Sonnet under the same provider, and inside a group the given order is kept.
    EXPECT_EQ(titles(rows), (QStringList{"my-llama", "Sonnet", "Opus", "gpt-x", "Добавить своего провайдера"}));
    // A provider of the user's own is keyed as "own:" and its name. Known keys turn into display
    // names, an unknown key is shown as it is, and an empty key gives an empty title.
    EXPECT_EQ(ModelChip::groupTitle("own:Домашний"), "Домашний · свой провайдер");
    EXPECT_EQ(ModelChip::groupTitle("zai"), "Zai Cloud");
    EXPECT_EQ(ModelChip::groupTitle("free"), "Zai Cloud / Groq");
    EXPECT_EQ(ModelChip::groupTitle("acme"), "acme");
    EXPECT_EQ(ModelChip::groupTitle(""), "");
    EXPECT_EQ(ModelChip::providerNames().size(), 10);
    // Picked with real clicks on the open menu's rows.
    chip->setGeometry(400, 500, chip->sizeHint().width(), chip->sizeHint().height());
    auto shown = openRows(host.layer, chip->button());
    ASSERT_EQ(titles(shown), titles(rows));
    RealInput::click(shown[2]);
    EXPECT_EQ(store->model(), "opus");
    EXPECT_FALSE(host.menus.current());
    // The menu is opened again for new rows; the earlier pointers belong to the card that closed
    // with the pick.
    shown = openRows(host.layer, chip->button());
    ASSERT_EQ(shown.size(), rows.size());
    RealInput::click(shown.last());
    EXPECT_FALSE(host.menus.current());
    EXPECT_EQ(store->page(), Page::settings);
    EXPECT_EQ(store->subPage(), "providers");
}

TEST_F(ComposerTest, TheKeyboardsRowLooksOtherThanTheCurrentModel) {
    Host host(1180);
    auto* chip = new ModelChip(*store, host.menus, false, MenuSide::above, &host.root);
    host.finish();
    store->setModels({model("sonnet", "Sonnet", "anthropic"), model("opus", "Opus", "anthropic"),
                      model("gpt-x", "GPT X", "openai")});
    store->setModel("sonnet");
    chip->setGeometry(400, 500, chip->sizeHint().width(), chip->sizeHint().height());
    host.root.activateWindow();
    // QApplication::focusWidget() is null unless a window of the program is active, so the
    // keyboard checks below can't start before this one is.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.root));
    auto rows = openRows(host.layer, chip->button());
    ASSERT_GE(rows.size(), 3);
    // Down twice: the keyboard stands on Opus, the current model is Sonnet.
    RealInput::key(&host.root, Qt::Key_Down);
    RealInput::key(&host.root, Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), rows[1]);
    // The current model is checked for a reader; the row the keys stand on
    // is not.
    auto checked = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->state().checked; };
    EXPECT_TRUE(checked(rows[0]));
    EXPECT_FALSE(checked(rows[1]));
    // And for the eye: the rows differ where their marks are drawn, at the
    // left edge (the keyboard's outline) and at the right (the check).
    const QImage current = rows[0]->grab().toImage(), focused = rows[1]->grab().toImage();
    // Equal sizes are required before the pixel comparison, which uses the coordinates of one
    // image to read both.
    ASSERT_EQ(current.size(), focused.size());
    // Counts the pixels that differ in the columns from x0 up to but not including x1, over the
    // full height.
    auto differing = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < current.height(); ++y)
            for (int x = x0; x < x1; ++x) n += current.pixel(x, y) != focused.pixel(x, y);
        return n;
    };
    // The grabbed images are in device pixels, so the logical offsets are scaled. At a ratio of 2
    // the left band is 6 columns wide, and the right band runs from 52 to 16 columns before the
    // edge.
    const qreal dpr = current.devicePixelRatio();
    // More than ten pixels must differ, so that a stray pixel of antialiasing can't pass for a
    // mark.
    EXPECT_GT(differing(0, int(3 * dpr)), 10);
    EXPECT_GT(differing(current.width() - int(26 * dpr), current.width() - int(8 * dpr)), 10);
    // Return picks the row the keys stand on.
    RealInput::key(&host.root, Qt::Key_Return);
    EXPECT_EQ(store->model(), "opus");
}

TEST_F(ComposerTest, ModelChipLocksForAFamilyKeyWithOneModel) {
    Host host(1180);
    auto* chip = new ModelChip(*store, host.menus, false, MenuSide::above, &host.root);
    host.finish();
    Account acc;
    acc.family_label = "Claude";
    store->setAccount(acc);
    store->setModels({model("claude-sonnet-5-5", "Sonnet", "anthropic")});
    EXPECT_TRUE(chip->locked());
    EXPECT_TRUE(chip->button()->isHidden());
    EXPECT_EQ(chip->toolTip(), "Ключ куплен для Claude");
    // The family is still set, but with two models there is a choice again, so the chip unlocks
    // and drops its tooltip.
    store->setModels({model("a", "A", "anthropic"), model("b", "B", "anthropic")});
    EXPECT_FALSE(chip->locked());
    EXPECT_FALSE(chip->button()->isHidden());
    EXPECT_TRUE(chip->toolTip().isEmpty());
    std::unique_ptr<QWidget> box(chip->items(host.menus));
    EXPECT_EQ(titles(rowsOf(box.get())), (QStringList{"A", "B"}));  // the caption replaces the add row
    EXPECT_FALSE(box->findChild<MenuSeparator*>());
    // A family name that looks like markup is shown as it is written.
    acc.family_label = "<b>Claude</b>";
    store->setAccount(acc);
    store->setModels({model("a", "A", "anthropic")});
    // Qt shows a tooltip as rich text when it looks like markup, which would make the name bold.
    // So the angle brackets are escaped and the whole is wrapped as rich text, while the plain
    // name above stays unwrapped.
    EXPECT_EQ(chip->toolTip(), "<qt>Ключ куплен для &lt;b&gt;Claude&lt;/b&gt;</qt>");
}

TEST_F(ComposerTest, ModelChipSizesAtTheNarrowThreshold) {
    for (int width : {639, 640}) {
        Host host(width);
        auto* chip = new ModelChip(*store, host.menus, false, MenuSide::above, &host.root);
        host.finish();
        // Below 640 the chip is 40 high and stretches across the free width; from 640 on it is 32
        // high and keeps the width of its content.
        EXPECT_EQ(chip->sizeHint().height(), width < 640 ? 40 : 32) << width;
        EXPECT_EQ(chip->sizePolicy().horizontalPolicy(), width < 640 ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    }
}

TEST_F(ComposerTest, ModeMenuListsFourModesAndPicks) {
    Host host(1180);
    auto* chip = new ModeChip(*store, host.menus, false, &host.root);
    host.finish();
    EXPECT_EQ(chip->button()->toolTip(), "Режим: Баланс");
    std::unique_ptr<QWidget> box(chip->items(host.menus));
    auto rows = rowsOf(box.get());
    EXPECT_EQ(titles(rows), (QStringList{"Быстрый ответ", "Баланс", "Глубокое мышление", "Исследование"}));
    chip->setGeometry(400, 500, chip->sizeHint().width(), chip->sizeHint().height());
    auto shown = openRows(host.layer, chip->button());
    ASSERT_EQ(titles(shown), titles(rows));
    RealInput::click(shown[2]);
    EXPECT_FALSE(host.menus.current());
    EXPECT_EQ(store->mode(), ChatMode::deep);
    EXPECT_EQ(chip->button()->toolTip(), "Режим: Глубокое мышление");
    // A second, narrow window is open beside the wide one. The new chip is 40 by 40 while the
    // first keeps its height of 32, so a chip takes its size from its own window and not from a
    // setting they share.
    Host narrow(639);
    auto* small = new ModeChip(*store, narrow.menus, false, &narrow.root);
    narrow.finish();
    EXPECT_EQ(small->sizeHint(), QSize(40, 40));
    EXPECT_EQ(chip->sizeHint().height(), 32);
}

TEST_F(ComposerTest, RepoChipCaption) {
    Workspace& ws = store->workspace();
    EXPECT_EQ(RepoChip::title(ws), "Подключить GitHub");
    ws.setConnected(true);
    EXPECT_EQ(RepoChip::title(ws), "Репозиторий");
    ws.setRepo(RepoSel{"me", "site", "main", "main"});
    EXPECT_EQ(RepoChip::title(ws), "site");
    // The third value now differs from the fourth, so it is added after the name; while both were
    // "main" the name stood alone.
    ws.setRepo(RepoSel{"me", "site", "fix", "main"});
    EXPECT_EQ(RepoChip::title(ws), "site · fix");
}

TEST_F(ComposerTest, ErrorBannerOffersTopUpAndDismisses) {
    Host host(1180);
    auto* bottom = new BottomComposer(*store, host.menus, &host.root);
    bottom->setGeometry(0, 300, 1180, 300);
    host.finish();
    auto* banner = bottom->banner();
    EXPECT_TRUE(banner->isHidden());
    // The height without the banner, measured first, so that the banner's share can be told apart
    // and its return to this value checked at the end.
    const int bare = bottom->heightForWidth(1180);
    store->setError(QString("Недостаточно токенов. Пополните баланс."));
    settle();
    EXPECT_FALSE(banner->isHidden());
    EXPECT_FALSE(banner->topUpButton()->isHidden());
    const int with = bottom->heightForWidth(1180);
    // The banner is measured at the width of the centered stack and not of the window, since its
    // text wraps there; 8 is the gap it brings with it.
    EXPECT_EQ(with - bare, banner->heightForWidth(int(bottom->stackRect().width())) + 8);
    RealInput::click(banner->topUpButton());
    EXPECT_TRUE(store->showTopUp());
    // Opening the top-up does not dismiss the error. Only the dismiss button below clears it.
    EXPECT_TRUE(store->error().has_value());
    // The store receives just the text, so the wording decides: this message is about tokens too,
    // but it does not bring up the top-up button.
    store->setError(QString("Токенов нет"));
    EXPECT_TRUE(banner->topUpButton()->isHidden());
    RealInput::click(banner->dismissButton());
    EXPECT_FALSE(store->error().has_value());
    EXPECT_TRUE(banner->isHidden());
    EXPECT_EQ(bottom->heightForWidth(1180), bare);
}

// Another party's words in the error line, however long or however many
// lines: a few lines of them show, the last cut with an ellipsis.
TEST_F(ComposerTest, ErrorBannerShowsAFewLinesOfLongWords) {
    Host host(1180);
    auto* bottom = new BottomComposer(*store, host.menus, &host.root);
    bottom->setGeometry(0, 300, 1180, 300);
    host.finish();
    auto* banner = bottom->banner();
    QStringList manyLines;
    for (int i = 0; i < 400; ++i) manyLines << QString::fromUtf8("строка %1").arg(i);
    const QString sentence = QString::fromUtf8("Сервис отказал в запросе, потому что ");
    const QFontMetricsF fm(Font::inter(ErrorBanner::kText));
    // Three ways to be too long: prose of nearly 100,000 characters that wraps at spaces, 400
    // short lines with their own breaks, and a single word of 1,048,576 letters with no place to
    // break.
    for (const QString& words :
         {sentence.repeated(100'000 / sentence.size()), manyLines.join(QLatin1Char('\n')), QString(1 << 20, 'w')}) {
        store->setError(words);
        settle();
        ASSERT_FALSE(banner->isHidden());
        // The padding above and below plus the allowed number of lines, with one pixel to spare
        // for rounding.
        EXPECT_LE(banner->height(), 2 * ErrorBanner::kPadY + ErrorBanner::kLines * (fm.height() + fm.leading()) + 1);
        const PaintLogGuard paintLogBack;
        PaintLog::setOn(true);
        // Empties the log of texts painted earlier, so that what is read after the grab comes from
        // this one painting of the banner.
        PaintLog::takeTexts();
        banner->grab();
        const QList<PaintLog::Text> texts = PaintLog::takeTexts();
        PaintLog::setOn(false);
        // The log entry is found by its full text; what was really drawn is in its shown part,
        // which has to end in the ellipsis character.
        const auto it = std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.text == words; });
        ASSERT_NE(it, texts.end());
        EXPECT_TRUE(it->cut);
        EXPECT_EQ(it->fit, TextFit::elide);
        EXPECT_EQ(it->lines.size(), ErrorBanner::kLines);
        EXPECT_TRUE(it->shown.endsWith(QChar(0x2026)));
    }
}

TEST_F(ComposerTest, BottomComposerNoticeAndInsets) {
    // The widths stand on both sides of the two thresholds: the notice appears from 640 on, and
    // the inset grows from 12 to 24 at 768.
    const struct {
        int width;
        bool notice;
        qreal inset;
    } cases[] = {{639, false, 12}, {640, true, 12}, {767, true, 12}, {768, true, 24}, {1180, true, 24}};
    for (const auto& c : cases) {
        Host host(c.width);
        auto* bottom = new BottomComposer(*store, host.menus, &host.root);
        bottom->setGeometry(0, 300, c.width, 300);
        host.finish();
        EXPECT_EQ(bottom->showsNotice(), c.notice) << c.width;
        EXPECT_EQ(bottom->inset(), c.inset) << c.width;
        // Only the 1180 case puts the cap to the test; the other windows are no wider than 768
        // themselves.
        EXPECT_LE(bottom->stackRect().width(), 768) << c.width;
    }
}
