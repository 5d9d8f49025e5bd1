/*
 * Builds the window the library tests drive and gives them shared helpers for making pictures,
 * finding widgets and clicking tiles. A test opens the window on the store, moves it to the
 * library page, acts through real input, then reads either the page or the store's library. Both
 * sides share `store`, so the window must be gone before the store is replaced or torn down.
 * Widget changes may be queued, which is why the helpers pump events before they look anything up.
 */
#pragma once
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QTest>

#include "chat/send_button.h"
#include "design/breakpoints.h"
#include "design/capsule_button.h"
#include "design/icon_button.h"
#include "design/pill.h"
#include "engine/library.h"
#include "library/library_page.h"
#include "library/picture_grid.h"
#include "shell/shell_fixture.h"
#include "support/real_input.h"
#include "window/app_root.h"

using namespace tavlen;

// A demo window whose library is switched on for a scope of a fresh data
// folder, so pictures are real files the tests can add, look at and lose.
class LibraryFixture : public ShellFixture {
public:
    static QByteArray png(QColor color, int w = 40, int h = 40) {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

protected:
    void TearDown() override {
        // The window was built on `*store`, so it is destroyed before the base fixture tears down.
        root_.reset();
        ShellFixture::TearDown();
    }

    // The service's answer carrying one picture.
    static Answer pictureAnswer(const QByteArray& bytes, int delayMs = 0) {
        Answer a = Answer::json(
            200, QJsonObject{{"images", QJsonArray{QJsonObject{{"data", QString::fromLatin1(bytes.toBase64())},
                                                               {"media_type", "image/png"}}}},
                             {"charged", 2}});
        a.headDelayMs = delayMs;
        return a;
    }

    // The demo window at `width`, its library on for scope "u7".
    AppRoot& openWindow(int width = 1180, int height = 780, bool libraryOn = true) {
        startDemo();
        if (libraryOn) {
            store->library().use(QString("u7"));
            // `use()` may return before the index is read; waiting here lets tests add pictures to
            // a settled library.
            EXPECT_TRUE(waitUntil([&] { return !store->library().loading(); }));
        }
        root_ = std::make_unique<AppRoot>(*store);
        root_->resize(width, height);
        root_->show();
        QApplication::setActiveWindow(root_.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
        turn();
        return *root_;
    }
    LibraryPage* page() {
        for (auto* p : root_->findChildren<LibraryPage*>())
            if (p->isVisible()) return p;
        return nullptr;
    }
    LibraryPage& showLibrary() {
        store->go(Page::library);
        turn();
        LibraryPage* p = page();
        EXPECT_TRUE(p);
        return *p;
    }
    static void turn() {
        // Handling one event can post others, hence several rounds. `processEvents()` alone may
        // leave `deleteLater()` objects alive, so their deletion is sent explicitly.
        for (int i = 0; i < 6; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // A click on picture `i` of the page's grid.
    void clickTile(LibraryPage& p, int i, Qt::MouseButton button = Qt::LeftButton) {
        PictureGrid* grid = p.grid();
        const QRectF cell = grid->cellRect(i);
        // A whole cell height of vertical margin brings the full tile into view, not just its
        // centre, before the click.
        p.scroll()->ensureVisible(int(cell.center().x()), int(cell.center().y()), 0, int(cell.height()));
        turn();
        RealInput::click(grid, cell.center().toPoint(), button);
        turn();
    }
    template <class W>
    W* visible(const QString& name = {}) {
        for (W* w : root_->findChildren<W*>())
            if (w->isVisible() && (name.isEmpty() || w->accessibleName() == name)) return w;
        return nullptr;
    }
    QStringList ids() const {
        QStringList out;
        for (const Picture& p : store->library().items()) out << p.id;
        return out;
    }

    std::unique_ptr<AppRoot> root_;
};
