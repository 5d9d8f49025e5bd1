// The library page, the detail and the studio rendered at the widths users
// meet, in both themes, for looking at; nothing clipped or outside its parent.
#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include "design/pill_row.h"
#include "library/picture_detail.h"
#include "library/studio_view.h"
#include "library/thumb_cache.h"
#include "library_fixture.h"

using namespace tavlen;

namespace {

// Walks every visible descendant and checks that its geometry lies within its direct parent.
// Scrollable content is exempt, since it is meant to be larger than what shows it.
void expectInsideParents(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->parentWidget()) continue;
        QWidget* parent = w->parentWidget();
        // Here the parent is a child of the scroll area, such as its viewport, so `w` is the
        // content that moves beneath it.
        if (qobject_cast<QAbstractScrollArea*>(parent->parentWidget())) continue;
        if (qobject_cast<QAbstractScrollArea*>(parent)) continue;
        if (dynamic_cast<PillRow*>(parent)) continue;  // scrolls sideways in a narrow window
        // Allows one pixel of overhang on each side. In a parent 100 wide, a child starting at x =
        // -1 passes and one at -2 fails.
        const QRect inner = parent->rect().adjusted(-1, -1, 1, 1);
        EXPECT_TRUE(inner.contains(w->geometry()))
            << w->metaObject()->className() << " " << w->accessibleName().toStdString() << " at " << w->x() << ","
            << w->y() << " " << w->width() << "x" << w->height() << " in " << parent->metaObject()->className() << " "
            << parent->width() << "x" << parent->height();
    }
}

class LibraryShots : public LibraryFixture {
protected:
    // The demo window on the library, its six pictures drawn and decoded.
    LibraryPage& demoLibrary(int width, int height = 780) {
        // With no scope switched on, the library shows the demo's own pictures; `true` would give
        // the empty library of "u7".
        openWindow(width, height, false);
        LibraryPage& p = showLibrary();
        loaded(*root_);
        turn();
        return p;
    }
    // Checks only that the image could be saved. It is compared with nothing; the result is for a
    // person to look at.
    void shot(QWidget* w, const QString& name) { EXPECT_TRUE(w->grab().toImage().save(shotPath(name))); }
};

}  // namespace

TEST_F(LibraryShots, LibraryAtEveryWidthInBothThemes) {
    for (const char* theme : {"dark", "light"}) {
        // The theme is set before the window is built, so that the widgets are created under it.
        setTheme(theme);
        for (int width : {1180, 900, 768, 700, 600, 400}) {
            SCOPED_TRACE(std::string(theme) + " " + std::to_string(width));
            // Every pass starts from a new store, so no page, selection or filter carries over
            // from the previous width.
            store = std::make_unique<Store>();
            LibraryPage& p = demoLibrary(width);
            ASSERT_EQ(p.grid()->pictures().size(), 6);
            expectInsideParents(&p);
            shot(root_.get(), QStringLiteral("library_%1_%2").arg(theme).arg(width));
            // The window refers to the store, so it must go before the next pass replaces that
            // store.
            root_.reset();
        }
    }
}

TEST_F(LibraryShots, SelectionDetailAndEmptyState) {
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (int width : {1180, 400}) {
            store = std::make_unique<Store>();
            LibraryPage& p = demoLibrary(width);
            RealInput::click(p.pickPill());
            clickTile(p, 1);
            clickTile(p, 2);
            // The pointer over a tile shows no caption while selecting.
            QTest::mouseMove(root_->windowHandle(),
                             p.grid()->mapTo(root_.get(), p.grid()->cellRect(0).center().toPoint()));
            turn();
            expectInsideParents(&p);
            shot(root_.get(), QStringLiteral("library_picking_%1_%2").arg(theme).arg(width));
            RealInput::click(p.cancelButton());
            // The same move as before, now with selecting over, so the two shots differ in what
            // the hovered tile shows.
            QTest::mouseMove(root_->windowHandle(),
                             p.grid()->mapTo(root_.get(), p.grid()->cellRect(0).center().toPoint()));
            turn();
            shot(root_.get(), QStringLiteral("library_hover_%1_%2").arg(theme).arg(width));
            clickTile(p, 0);
            ASSERT_TRUE(p.detail());
            expectInsideParents(p.detail());
            shot(root_.get(), QStringLiteral("library_detail_%1_%2").arg(theme).arg(width));
            root_.reset();
            store = std::make_unique<Store>();
            // This time the library is on for "u7". No pass adds a picture to that scope, so it is
            // empty for each theme and width.
            openWindow(width);
            showLibrary();
            shot(root_.get(), QStringLiteral("library_empty_%1_%2").arg(theme).arg(width));
            root_.reset();
        }
    }
}

TEST_F(LibraryShots, StudioInItsStates) {
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (int width : {1180, 768, 400}) {
            SCOPED_TRACE(std::string(theme) + " " + std::to_string(width));
            store = std::make_unique<Store>();
            // Answers left from an earlier pass would be served first and shift the states, so the
            // routes are cleared before queueing.
            svc.clearRoutes();
            // The answers are used in order: the first send gets the picture after 400 ms, the
            // second gets the 402 error. The delay keeps the studio busy long enough for its shot.
            svc.queue("POST", "/api/photo/edit",
                      {pictureAnswer(png(QColor(0xE0, 0x70, 0x30), 320, 180), 400),
                       Answer::json(402, R"({"error":"insufficient_balance"})")});
            openWindow(width);
            store->setShowStudio(true);
            turn();
            StudioView* s = visible<StudioView>();
            ASSERT_TRUE(s);
            expectInsideParents(s);
            shot(root_.get(), QStringLiteral("studio_empty_%1_%2").arg(theme).arg(width));
            RealInput::click(s->field());
            // `QTest::keyClicks` works through Latin-1 characters and cannot type Cyrillic, so
            // each letter is sent as a key press with key code 0 that carries the text itself.
            for (QChar c : QStringLiteral("Маяк на скале в шторм, масляная живопись")) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(QApplication::focusWidget(), &press);
            }
            turn();
            RealInput::click(s->sendButton());
            // Checked right after the click, while the delayed answer is still on its way.
            ASSERT_TRUE(s->busy());
            shot(root_.get(), QStringLiteral("studio_busy_%1_%2").arg(theme).arg(width));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !s->busy(); }, 30000));
            turn();
            shot(root_.get(), QStringLiteral("studio_result_%1_%2").arg(theme).arg(width));
            // Nothing is typed between the two sends; this one meets the 402 that is next in the
            // queue.
            RealInput::click(s->sendButton());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !s->busy(); }, 30000));
            turn();
            // Checked again because the error state may lay the view out differently from the
            // empty one checked above.
            expectInsideParents(s);
            shot(root_.get(), QStringLiteral("studio_error_%1_%2").arg(theme).arg(width));
            root_.reset();
        }
    }
}
