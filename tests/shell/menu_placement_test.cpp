// Where a pop-up card stands: the flips at the window edges, the margins and
// the width rules, computed without any widget.
#include <gtest/gtest.h>

#include "design/menu_placement.h"

using namespace tavlen;

namespace {

// Checks placeMenu against a table: each row holds the arguments of one call and the origin and
// width it must return. The rows are independent of each other, and the name only labels a
// failure.
struct Case {
    const char* name;
    QRectF anchor;
    QSizeF layer;
    // A zero size is a card not measured yet: its width comes from the anchor or the minimum, and
    // above an anchor at y 100 it starts at 100 - 8 - 0 = 92.
    QSizeF measured;
    // The side tried first. Below an anchor ending at 730, a card 150 high would pass the bottom
    // of an 800 layer, so it flips to 700 - 6 - 150 = 544.
    MenuSide side;
    // Lines up the right edges: 500 + 80 - 200 = 380. Where that gives 20 + 80 - 200 = -100, the
    // left margin of 8 holds instead.
    bool alignTrailing;
    // The anchor's width wins even over a larger minimum: 180 against 192 gives 180.
    bool matchWidth;
    qreal minWidth;
    // Can be negative, as the right margin wins over the left: 300 - 340 - 8 = -48.
    QPointF origin;
    qreal width;
};

// Where neither side has room the margins decide: a card flipped below in a layer 200 high ends at
// 200 - 150 - 8 = 42, overlapping its anchor.
const Case kCases[] = {
    {"below fits", {100, 100, 80, 30}, {1000, 800}, {200, 150}, MenuSide::below, false, false, 96, {100, 136}, 200},
    {"below flips above with a gap of 6",
     {100, 700, 80, 30},
     {1000, 800},
     {200, 150},
     MenuSide::below,
     false,
     false,
     96,
     {100, 544},
     200},
    {"below flips but no room above: 8 from the top",
     {100, 60, 80, 30},
     {1000, 200},
     {200, 150},
     MenuSide::below,
     false,
     false,
     96,
     {100, 8},
     200},
    {"above fits with a gap of 8",
     {100, 500, 80, 30},
     {1000, 800},
     {200, 150},
     MenuSide::above,
     false,
     false,
     96,
     {100, 342},
     200},
    {"above near the top flips below with 6",
     {100, 40, 80, 30},
     {1000, 800},
     {200, 150},
     MenuSide::above,
     false,
     false,
     96,
     {100, 76},
     200},
    {"above flipped below is kept 8 over the bottom",
     {100, 40, 80, 30},
     {1000, 200},
     {200, 150},
     MenuSide::above,
     false,
     false,
     96,
     {100, 42},
     200},
    {"right of the anchor",
     {100, 100, 80, 30},
     {1000, 800},
     {256, 150},
     MenuSide::right,
     false,
     false,
     256,
     {188, 100},
     256},
    {"right low in the window is lifted",
     {100, 700, 80, 30},
     {1000, 800},
     {256, 150},
     MenuSide::right,
     false,
     false,
     256,
     {188, 642},
     256},
    {"right at the window's right edge",
     {900, 100, 80, 30},
     {1000, 800},
     {256, 150},
     MenuSide::right,
     false,
     false,
     256,
     {736, 100},
     256},
    {"trailing aligned ends at the anchor's trailing edge",
     {500, 100, 80, 30},
     {1000, 800},
     {200, 100},
     MenuSide::below,
     true,
     false,
     96,
     {380, 136},
     200},
    {"trailing aligned without room: 8 from the leading edge",
     {20, 100, 80, 30},
     {1000, 800},
     {200, 100},
     MenuSide::below,
     true,
     false,
     96,
     {8, 136},
     200},
    {"wider than the window keeps the right margin",
     {20, 100, 80, 30},
     {300, 800},
     {340, 100},
     MenuSide::below,
     false,
     false,
     96,
     {-48, 136},
     340},
    {"matched width before measuring",
     {100, 100, 180, 30},
     {1000, 800},
     {0, 0},
     MenuSide::above,
     false,
     true,
     192,
     {100, 92},
     180},
    {"minimum width before measuring",
     {100, 100, 80, 30},
     {1000, 800},
     {0, 0},
     MenuSide::below,
     false,
     false,
     288,
     {100, 136},
     288},
    {"height limited to the window",
     {100, 100, 80, 30},
     {1000, 300},
     {200, 900},
     MenuSide::right,
     false,
     false,
     96,
     {188, 8},
     200},
};

}  // namespace

TEST(MenuPlacement, Table) {
    for (const Case& c : kCases) {
        const MenuPlacement p =
            placeMenu(c.anchor, c.layer, c.measured, c.side, c.alignTrailing, c.matchWidth, c.minWidth);
        // These checks do not stop the loop, so one run reports every wrong row.
        EXPECT_DOUBLE_EQ(p.origin.x(), c.origin.x()) << c.name;
        EXPECT_DOUBLE_EQ(p.origin.y(), c.origin.y()) << c.name;
        EXPECT_DOUBLE_EQ(p.width, c.width) << c.name;
    }
}
