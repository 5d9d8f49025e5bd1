// Thumbnails read off the main thread at tile size, the tile's caption, and
// the grid from the keyboard.
#include <QSignalSpy>

#include "library/picture_detail.h"
#include "library/picture_tile.h"
#include "library/thumb_cache.h"
#include "library_fixture.h"

using namespace tavlen;

TEST(ThumbCacheTest, ReadsAtTileSizeOffTheMainThreadAndRemembers) {
    const struct {
        QSize source;
        int side;
        QSize want;
    } sizes[] = {{{1600, 900}, 300, {534, 300}},
                 {{900, 1600}, 300, {300, 534}},
                 {{200, 200}, 300, {200, 200}},  // never larger than the source
                 {{0, 0}, 300, {}}};
    for (const auto& c : sizes) EXPECT_EQ(ThumbCache::coverSize(c.source, c.side), c.want) << c.source.width();

    QTemporaryDir dir;
    const QString path = dir.filePath("big.png");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(LibraryFixture::png(Qt::red, 1600, 1200));
    f.close();
    const QString broken = dir.filePath("broken.png");
    QFile b(broken);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("not a picture");
    b.close();

    ThumbCache cache;
    QSignalSpy ready(&cache, &ThumbCache::ready);
    EXPECT_TRUE(cache.image(path, 120).isNull());  // not read while the caller waits
    EXPECT_TRUE(cache.image(broken, 120).isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.size() >= 2; }, 30000));
    const QImage thumb = cache.image(path, 120);
    EXPECT_EQ(thumb.size(), QSize(160, 120));
    EXPECT_TRUE(cache.image(broken, 120).isNull());
    QTest::qWait(50);
    EXPECT_EQ(ready.size(), 2);  // neither is read again

    // A frame that moved on drops what it asked for and has not started.
    cache.clear();
    ready.clear();
    for (int i = 0; i < 20; ++i) cache.image(path, 10 + i);
    cache.newFrame();
    QTest::qWait(300);
    EXPECT_LE(ready.size(), ThumbCache::kInFlight);
}

TEST(TileTest, CaptionNamesWhereThePictureCameFrom) {
    const struct {
        std::optional<QString> chatId, chatTitle;
        QString caption;
    } cases[] = {{std::nullopt, std::nullopt, "Sketchworks"},
                 {QString("c1"), QString("Кофейня"), "Кофейня"},
                 {QString("c1"), std::nullopt, "the prompt"},
                 // A chat's title is drawn as the chats list draws it: nothing
                 // in it turns it round or breaks its line.
                 {QString("c1"), QStringLiteral("\u202EКофейня\u2066 у\u2069\nдома"), "Кофейня у дома"}};
    for (const auto& c : cases)
        EXPECT_EQ(Tile::captionText(Picture{"p", "the prompt", "p.png", 1, c.chatId, c.chatTitle}), c.caption);
}

class GridKeysTest : public LibraryFixture {};

TEST_F(GridKeysTest, ArrowsMoveAndReturnOpens) {
    openWindow();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(store->library().add(png(Qt::red), "image/png", QString("p%1").arg(i)));
    LibraryPage& p = showLibrary();
    p.grid()->setFocus(Qt::TabFocusReason);
    turn();
    RealInput::key(root_.get(), Qt::Key_Right);
    RealInput::key(root_.get(), Qt::Key_Right);
    RealInput::key(root_.get(), Qt::Key_Left);
    RealInput::key(root_.get(), Qt::Key_Return);
    ASSERT_TRUE(p.detail());
    EXPECT_EQ(p.detail()->picture().prompt, "p2");  // newest first: p3, p2, …
}
