// The library page through real input: filters, selection, the context
// menu, the detail sheet and the empty state.
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalSpy>

#include "design/capsule_button.h"
#include "design/icon_button.h"
#include "design/menu_row.h"
#include "design/menus.h"
#include "design/pill.h"
#include "library/close_button.h"
#include "library/picture_detail.h"
#include "library/picture_share.h"
#include "library/studio_view.h"
#include "library_fixture.h"

using namespace tavlen;

namespace {
// `fill()` needs a library that is switched on, so call it after `openWindow()`. The helpers that
// look for widgets search below `root_` and need the window too.
class LibraryPageTest : public LibraryFixture {
protected:
    // Three studio pictures and two of the demo chat "d0", newest first:
    // s3, c2 (its chat gone), s2, c1 (chat d0), s1.
    void fill() {
        // The library lists newest first, so the order of these calls fixes the tile numbers used
        // by the tests: the last one added is tile 0 and the first is tile 4. A failed ASSERT here
        // leaves only `fill()`, not the calling test.
        Library& lib = store->library();
        ASSERT_TRUE(lib.add(png(Qt::blue), "image/png", "studio one"));
        ASSERT_TRUE(lib.add(png(Qt::green), "image/png", "chat one", QString("d0"), QString("Первый чат")));
        ASSERT_TRUE(lib.add(png(Qt::red), "image/png", "studio two"));
        ASSERT_TRUE(lib.add(png(Qt::yellow), "image/png", "chat two", QString("gone-chat"), std::nullopt));
        ASSERT_TRUE(lib.add(png(Qt::cyan), "image/png", "studio three"));
    }
    Pill* pill(const QString& title) {
        for (Pill* p : root_->findChildren<Pill*>())
            if (p->isVisible() && p->title() == title) return p;
        return nullptr;
    }
    MenuRow* menuRow(const QString& title) {
        // Menus are looked for among the window's descendants, and hidden rows are passed over, so
        // a row left from a closed menu does not match. The result is null when no such row is
        // showing.
        for (MenuRow* r : root_->findChildren<MenuRow*>())
            if (r->isVisible() && r->title() == title) return r;
        return nullptr;
    }
    int indexIndex() {
        // Counts the entries on disk, not those in memory, so call `finishDiskWork()` first. A
        // file that cannot be opened or parsed counts as 0.
        QFile f(*store->library().dir() + "/index.json");
        f.open(QIODevice::ReadOnly);
        return int(QJsonDocument::fromJson(f.readAll()).array().size());
    }
    QStringList shownPrompts(LibraryPage& p) {
        // Prompts stand in for ids here because `fill()` gives every picture a different one,
        // which makes the expected order readable.
        QStringList out;
        for (const Picture& pic : p.grid()->pictures()) out << pic.prompt;
        return out;
    }
};
}  // namespace

TEST_F(LibraryPageTest, FiltersCountTheWholeLibraryAndNarrowTheGrid) {
    openWindow();
    fill();
    LibraryPage& p = showLibrary();
    // Three studio pictures and two chat pictures make 5. The picture whose chat is gone still
    // counts as a chat picture, because it kept its chat id.
    EXPECT_EQ(p.filterPill("all")->countText(), "5");
    EXPECT_EQ(p.filterPill("chat")->countText(), "2");
    EXPECT_EQ(p.filterPill("studio")->countText(), "3");
    EXPECT_EQ(p.grid()->pictures().size(), 5);

    RealInput::click(p.filterPill("chat"));
    EXPECT_EQ(shownPrompts(p), (QStringList{"chat two", "chat one"}));
    EXPECT_TRUE(p.filterPill("chat")->active());
    EXPECT_EQ(p.filterPill("all")->countText(), "5");  // counts ignore the filter
    RealInput::click(p.filterPill("studio"));
    EXPECT_EQ(shownPrompts(p), (QStringList{"studio three", "studio two", "studio one"}));

    // Without chat pictures the chat filter shows an empty grid, not the empty card.
    for (const Picture& pic : store->library().items())
        if (pic.chatId) store->library().remove(pic);
    // The studio's three pictures remain, so the library is not empty even though this filter
    // matches nothing.
    RealInput::click(p.filterPill("chat"));
    EXPECT_TRUE(p.grid()->pictures().isEmpty());
    EXPECT_TRUE(p.scroll()->isVisible());
    EXPECT_FALSE(p.emptyCard()->isVisible());
}

TEST_F(LibraryPageTest, ColumnsAndMarginsFollowTheWidth) {
    // Each threshold is tested on both sides: 1536 gives six columns and 1535 five, 1280 five and
    // 1279 four, 1024 four and 1023 three, 640 three and 639 two.
    const std::pair<qreal, int> columns[] = {{1600, 6}, {1536, 6}, {1535, 5}, {1280, 5}, {1279, 4},
                                             {1024, 4}, {1023, 3}, {640, 3},  {639, 2},  {400, 2}};
    for (auto [w, n] : columns) EXPECT_EQ(PictureGrid::columnsFor(w), n) << w;

    startDemo();
    Menus menus;
    // The margins change at 768: a width of 767 expects 16 at the side and 20 at the top, while
    // 768 expects 24 for both.
    for (auto [width, side, top] : {std::tuple{767, 16, 20}, std::tuple{768, 24, 24}}) {
        QWidget window;
        window.resize(width, 700);
        // The width is set on the parent before the page is built, so the page can already find it
        // during construction.
        Breakpoints::set(&window, width);
        // The window owns the page and deletes it at the end of each pass. `menus` is declared
        // outside the loop and so outlives every page that refers to it.
        auto* page = new LibraryPage(*store, menus, &window);
        page->resize(width, 700);
        window.show();
        turn();
        // The pill may sit several parents deep, so its corner is mapped to the page before it is
        // compared with the margins.
        const QPoint at = page->filterPill("all")->mapTo(page, QPoint(0, 0));
        EXPECT_EQ(at.x(), side) << width;
        EXPECT_EQ(at.y(), top) << width;
    }
}

TEST_F(LibraryPageTest, SelectionChoosesAllOrSomeAndDeletesThem) {
    openWindow();
    fill();
    LibraryPage& p = showLibrary();
    const QString dir = *store->library().dir();
    RealInput::click(p.pickPill());
    ASSERT_TRUE(p.picking());
    EXPECT_EQ(p.selectionText(), "Выберите картинки");
    EXPECT_FALSE(p.deleteButton()->isEnabled());
    EXPECT_EQ(p.allPill()->title(), "Выбрать все");

    RealInput::click(p.allPill());
    // The same pill works both ways: with all five chosen its title turns into the one that clears
    // the selection, and the next click empties it.
    EXPECT_EQ(p.selectionText(), "Выбрано: 5");
    EXPECT_EQ(p.allPill()->title(), "Снять выбор");
    RealInput::click(p.allPill());
    EXPECT_TRUE(p.selected().isEmpty());

    // A copy of the list taken before the deletion, so that tile numbers can still be turned into
    // ids and file names afterwards.
    const QList<Picture> before = store->library().items();
    clickTile(p, 0);
    clickTile(p, 2);
    clickTile(p, 4);
    clickTile(p, 4);  // a second tap lets it go
    clickTile(p, 3);
    // Tiles 0, 2 and 4 were chosen, 4 was let go again and 3 added, which leaves 0, 2 and 3.
    // Deleting those keeps entries 1 and 4 of `before`.
    EXPECT_EQ(p.selectionText(), "Выбрано: 3");
    EXPECT_FALSE(p.detail());  // taps while selecting never open the detail
    ASSERT_TRUE(p.deleteButton()->isEnabled());
    // The spy is attached just before the click so that the additions made by `fill()` are not
    // counted.
    QSignalSpy changes(&store->library(), &Library::itemsChanged);
    RealInput::click(p.deleteButton());

    EXPECT_FALSE(p.picking());
    EXPECT_TRUE(p.selected().isEmpty());
    EXPECT_EQ(ids(), (QStringList{before[1].id, before[4].id}));
    EXPECT_EQ(changes.size(), 1);  // one change, one redraw of the grid
    // The list in memory changes at once, but files and index are written separately. The checks
    // below read the disk, so they have to wait for that work.
    store->library().finishDiskWork();
    for (int i : {0, 2, 3}) EXPECT_FALSE(QFile::exists(dir + "/" + before[i].file));
    EXPECT_EQ(indexIndex(), 2);

    RealInput::click(p.pickPill());
    RealInput::click(p.cancelButton());
    EXPECT_FALSE(p.picking());
}

TEST_F(LibraryPageTest, ContextMenuDeletesAndTheSelectionLetsGo) {
    openWindow();
    fill();
    LibraryPage& p = showLibrary();
    RealInput::click(p.pickPill());
    clickTile(p, 1);
    clickTile(p, 3);
    ASSERT_EQ(p.selected().size(), 2);
    // Copied by value, since entry 1 of the list will be another picture once this one is deleted.
    const Picture target = store->library().items()[1];
    clickTile(p, 1, Qt::RightButton);
    MenuRow* row = menuRow("Удалить");
    ASSERT_TRUE(row);
    RealInput::click(row);
    turn();
    EXPECT_FALSE(ids().contains(target.id));
    // Two were chosen and the deleted one was among them, so one stays. Its id must leave the
    // selection with it, or the count would include a picture that no longer exists; selecting
    // itself goes on.
    EXPECT_EQ(p.selected().size(), 1);
    EXPECT_EQ(p.selectionText(), "Выбрано: 1");
    EXPECT_TRUE(p.picking());
}

TEST_F(LibraryPageTest, DetailOffersWhatThePictureAllows) {
    openWindow();
    fill();
    LibraryPage& p = showLibrary();
    // This copy keeps the original numbering: 0 is "studio three", 1 "chat two", 2 "studio two", 3
    // "chat one" and 4 "studio one". It stays valid while the library shrinks further down.
    const QList<Picture> items = store->library().items();

    // A chat picture whose chat is listed: share, open chat, delete.
    clickTile(p, 3);
    PictureDetail* detail = p.detail();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->picture().id, items[3].id);
    EXPECT_TRUE(detail->image());
    ASSERT_TRUE(detail->shareButton() && detail->openChatButton() && detail->deleteButton());
    // Comparing only the left edges checks the order of the buttons without tying the test to
    // their widths or spacing.
    const int xs[] = {detail->shareButton()->x(), detail->openChatButton()->x(), detail->deleteButton()->x()};
    EXPECT_LT(xs[0], xs[1]);
    EXPECT_LT(xs[1], xs[2]);
    RealInput::key(root_.get(), Qt::Key_Escape);
    turn();
    EXPECT_FALSE(p.detail());

    // A chat picture whose chat is gone, and a studio picture: no open chat.
    for (int i : {1, 0}) {
        // Tile 1 has a chat id that matches no listed chat, and tile 0 has no chat id at all. Both
        // must end without the button.
        clickTile(p, i);
        ASSERT_TRUE(p.detail());
        EXPECT_FALSE(p.detail()->openChatButton());
        EXPECT_TRUE(p.detail()->shareButton());
        RealInput::click(p.detail()->closeButton());
        turn();
        EXPECT_FALSE(p.detail());
    }

    // Delete: at once, and the sheet goes.
    clickTile(p, 0);
    ASSERT_TRUE(p.detail());
    RealInput::click(p.detail()->deleteButton());
    turn();
    EXPECT_FALSE(p.detail());
    EXPECT_FALSE(ids().contains(items[0].id));
    store->library().finishDiskWork();
    EXPECT_FALSE(QFile::exists(*store->library().dir() + "/" + items[0].file));

    // Open chat: the chat page with that chat chosen.
    clickTile(p, 2);
    // Tile 0 was deleted above, so everything moved up by one: "chat one", formerly tile 3, is now
    // tile 2.
    ASSERT_TRUE(p.detail() && p.detail()->openChatButton());
    RealInput::click(p.detail()->openChatButton());
    turn();
    EXPECT_EQ(store->page(), Page::code);
    EXPECT_EQ(store->selection(), QString("d0"));
}

TEST_F(LibraryPageTest, DetailWithoutAReadableFileStillActs) {
    openWindow();
    fill();
    LibraryPage& p = showLibrary();
    const Picture first = store->library().items()[0];
    // The file is removed behind the library's back. The entry stays in the list, so its tile can
    // still be clicked.
    QFile::remove(*store->library().url(first));
    clickTile(p, 0);
    ASSERT_TRUE(p.detail());
    // Only the image is absent; the sheet still opens and deletion works on the entry, so a lost
    // file cannot leave a picture that can't be removed.
    EXPECT_FALSE(p.detail()->image());
    EXPECT_TRUE(p.detail()->shareButton());
    RealInput::click(p.detail()->deleteButton());
    turn();
    EXPECT_FALSE(ids().contains(first.id));
}

TEST_F(LibraryPageTest, EmptyLibraryLeadsToANewChat) {
    openWindow();
    LibraryPage& p = showLibrary();
    EXPECT_TRUE(p.emptyCard()->isVisible());
    EXPECT_FALSE(p.pickPill()->isVisible());
    CapsuleButton* start = nullptr;
    // Keeps the last capsule button found, which is enough while the card has a single one; with
    // more, the last would be clicked.
    for (auto* b : p.emptyCard()->findChildren<CapsuleButton*>()) start = b;
    ASSERT_TRUE(start);
    RealInput::click(start);
    turn();
    EXPECT_EQ(store->page(), Page::code);

    // The last picture deleted brings the card back.
    store->go(Page::library);
    turn();
    // Looked up afresh so the test does not depend on the page object surviving the visit to the
    // chat.
    LibraryPage* again = page();
    ASSERT_TRUE(again);
    // Added while the page is showing, so the page has to follow the library's change without
    // being opened again.
    ASSERT_TRUE(store->library().add(png(Qt::red), "image/png", "one"));
    turn();
    EXPECT_FALSE(again->emptyCard()->isVisible());
    EXPECT_TRUE(again->pickPill()->isVisible());
    store->library().remove(store->library().items()[0]);
    turn();
    EXPECT_TRUE(again->emptyCard()->isVisible());
    EXPECT_FALSE(again->pickPill()->isVisible());
}

// Share opens a menu of the three ways; each hands over the picture's file,
// and a file that is not a picture is refused with a notice.
TEST_F(LibraryPageTest, ShareHandsThePictureFileToTheDesktop) {
    // Declared before `shareBack` on purpose: locals are destroyed in reverse order, so the opener
    // that refers to this list is replaced before the list goes, even when an ASSERT leaves early.
    QList<QUrl> opened;
    // Nothing of the desktop's, and no opener that holds this test's list.
    const struct ShareBack {
        ~ShareBack() {
            // The opener is static and outlasts this test. The one put back captures nothing and
            // reports that it opened nothing.
            PictureShare::setOpener([](const QUrl&) { return false; });
            PictureShare::setFileManagerBus(true);
        }
    } shareBack;
    PictureShare::setOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    PictureShare::setFileManagerBus(false);
    openWindow();
    fill();
    LibraryPage& p = showLibrary();
    const Picture first = store->library().items()[0];
    clickTile(p, 0);
    ASSERT_TRUE(p.detail());
    RealInput::click(p.detail()->shareButton());
    turn();
    MenuRow* viewer = menuRow("Открыть в просмотрщике");
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(menuRow("Скопировать картинку"));
    EXPECT_TRUE(menuRow("Показать в папке"));
    RealInput::click(viewer);
    turn();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(*store->library().url(first)));

    // The same name over bytes that are not a picture: nothing leaves.
    QFile file(*store->library().url(first));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    RealInput::click(p.detail()->shareButton());
    turn();
    // The menu still opens over the changed file; the refusal is expected only once a way of
    // sharing is chosen.
    ASSERT_TRUE(menuRow("Показать в папке"));
    RealInput::click(menuRow("Показать в папке"));
    turn();
    // Still the one address from the viewer step, so the second choice handed nothing to the
    // opener.
    EXPECT_EQ(opened.size(), 1);
}

// A large index is read aside: turning the library on returns at once, the
// page shows that it is loading (not the empty card), then the pictures.
TEST_F(LibraryPageTest, TheIndexIsReadAsideWhileThePageShowsItIsLoading) {
    // Opened with the library off, so that the switch to scope "u8" happens later, with the page
    // already on screen.
    openWindow(1180, 780, false);
    const QString dir = Paths::dataDir() + "/library/u8";
    QDir().mkpath(dir);
    constexpr int kCount = 3000;
    QJsonArray index;
    for (int i = 0; i < kCount; ++i) {
        const QString file = QStringLiteral("p%1.png").arg(i);
        QFile out(dir + "/" + file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // One byte is enough: the file has to exist to be listed, but need not decode as an image.
        out.write("x");
        index.append(QJsonObject{{"id", QStringLiteral("p%1").arg(i)}, {"prompt", "p"}, {"file", file},
                                 {"createdAt", double(i)}});
    }
    QFile out(dir + "/index.json");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(index).toJson(QJsonDocument::Compact));
    // Closing flushes the index to disk; the library would otherwise risk reading a cut-off file.
    out.close();
    LibraryPage& p = showLibrary();

    store->library().use(QString("u8"));
    // No events are processed between `use()` and these checks, so they see the state that `use()`
    // itself leaves behind.
    EXPECT_TRUE(store->library().loading());
    EXPECT_TRUE(p.loadingView()->isVisible());
    EXPECT_FALSE(p.emptyCard()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !store->library().loading(); }));
    turn();
    EXPECT_FALSE(p.loadingView()->isVisible());
    EXPECT_EQ(p.grid()->pictures().size(), kCount);
    EXPECT_EQ(p.filterPill("all")->countText(), QString::number(kCount));
}

// A signed-in user (no demo) reaches the image studio from the library's
// header, even while the library is empty, and the picture made there is
// counted under the studio's filter when the studio closes.
TEST_F(LibraryPageTest, TheHeaderOpensTheStudioForASignedInUser) {
    svc.on("POST", "/api/photo/edit", pictureAnswer(png(Qt::magenta)));
    // `openWindow()` would start the demo, so this test sets the phase and builds its window by
    // hand.
    store->setPhase(Store::Phase::signedIn);
    store->library().use(QString("u7"));
    ASSERT_TRUE(waitUntil([&] { return !store->library().loading(); }));
    root_ = std::make_unique<AppRoot>(*store);
    root_->resize(1180, 780);
    root_->show();
    QApplication::setActiveWindow(root_.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
    turn();
    LibraryPage& p = showLibrary();
    ASSERT_TRUE(p.emptyCard()->isVisible());
    ASSERT_TRUE(p.studioButton()->isVisible());
    EXPECT_EQ(p.studioButton()->text(), "Sketchworks");
    RealInput::click(p.studioButton());
    turn();
    EXPECT_TRUE(store->showStudio());
    auto* studio = visible<StudioView>();
    ASSERT_TRUE(studio);
    RealInput::click(studio->field());
    // The keys go to whatever took the focus after the click, which may be an editor inside the
    // field rather than the field itself.
    QTest::keyClicks(QApplication::focusWidget(), "a lighthouse");
    RealInput::key(studio->field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio->result().has_value(); }, 30000));
    RealInput::key(studio->field(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The store's flag and the view are waited for together, because the view may stay
            // visible for a while after the flag drops. Pumping events here lets it be closed and
            // deleted.
            turn();
            return !store->showStudio() && !visible<StudioView>();
        },
        20000));
    EXPECT_FALSE(p.emptyCard()->isVisible());
    EXPECT_EQ(p.filterPill("studio")->countText(), "1");
}
