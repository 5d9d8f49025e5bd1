// The application style: the menu bar's overflow arrow is drawn, so making a
// menu bar reads no picture file, and the arrow still shows when the menus
// do not fit.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "support/shots.h"
#include "design/scroll_style.h"

using namespace tavlen;

namespace {
int inkedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}
}  // namespace

TEST(OverflowArrow, TheOverflowArrowsAreDrawnAtAnySize) {
    ScrollStyle style;
    for (auto which : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon icon = style.standardIcon(which);
        ASSERT_FALSE(icon.isNull());
        for (int side : {8, 16, 32}) {
            const QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(image.size(), QSize(side, side));
            // Some of the square is the arrow, most of it is not.
            const int ink = inkedPixels(image);
            EXPECT_GT(ink, 0) << side;
            EXPECT_LT(ink, side * side / 2) << side;
        }
    }
    // Every other icon is the base style's own.
    EXPECT_FALSE(style.standardIcon(QStyle::SP_DialogOkButton).isNull());
}

TEST(OverflowArrow, AMenuBarTooNarrowForItsMenusShowsTheArrow) {
    ScrollStyle style;
    QMainWindow window;
    window.menuBar()->setStyle(&style);
    for (const char* title : {"Файл", "Tavlen", "Вид", "Правка", "Окно", "Справка"})
        window.menuBar()->addMenu(QString::fromUtf8(title));
    window.resize(160, 120);
    window.show();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    QToolButton* arrow = nullptr;
    for (QToolButton* b : window.menuBar()->findChildren<QToolButton*>())
        if (b->isVisible()) arrow = b;
    ASSERT_TRUE(arrow);
    EXPECT_FALSE(arrow->icon().isNull());
    const QImage shot = window.menuBar()->grab().toImage();
    EXPECT_TRUE(shot.save(shotPath("overflow-arrow-menu")));
    window.menuBar()->setStyle(nullptr);
}
