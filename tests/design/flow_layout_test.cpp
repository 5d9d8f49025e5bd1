// The wrapping row layout: row breaking, size and placement, for children
// that overflow and for children that fit the width.
#include <gtest/gtest.h>

#include <QLabel>
#include <cmath>
#include <QWidget>

#include "design/flow_layout.h"

using namespace tavlen;

namespace {

using Sizes = std::vector<QSizeF>;
constexpr qreal kInf = std::numeric_limits<qreal>::infinity();

std::vector<std::vector<int>> rowsOf(qreal width, const Sizes& sizes, qreal spacing) {
    std::vector<std::vector<int>> out;
    for (const FlowLayout::Row& r : FlowLayout::arrange(width, sizes, spacing)) out.push_back(r.items);
    return out;
}

TEST(FlowLayout, RowBreaking) {
    const Sizes three = {{40, 10}, {40, 10}, {40, 10}};
    struct Case {
        const char* name;
        qreal width;
        Sizes sizes;
        std::vector<std::vector<int>> rows;
    } cases[] = {
        {"no children: one empty row", 100, {}, {{}}},
        {"open width: one row", kInf, three, {{0, 1, 2}}},
        {"zero width: a row each", 0, three, {{0}, {1}, {2}}},
        {"exact fit stays", 88, three, {{0, 1}, {2}}},
        {"exact fit of all", 136, three, {{0, 1, 2}}},
        {"a fraction beyond wraps", 135.9, three, {{0, 1}, {2}}},
        {"wide item alone", 50, {{10, 10}, {80, 10}, {10, 10}}, {{0}, {1}, {2}}},
    };
    for (const Case& c : cases) EXPECT_EQ(rowsOf(c.width, c.sizes, 8), c.rows) << c.name;
}

TEST(FlowLayout, SizeThatFits) {
    const Sizes items = {{40, 10}, {40, 20}, {40, 10}};
    EXPECT_EQ(FlowLayout::sizeThatFits(std::nullopt, {}, 8), QSizeF(0, 0));
    EXPECT_EQ(FlowLayout::sizeThatFits(100, {}, 8), QSizeF(100, 0));
    EXPECT_EQ(FlowLayout::sizeThatFits(std::nullopt, items, 8), QSizeF(136, 20));
    EXPECT_EQ(FlowLayout::sizeThatFits(0, items, 8), QSizeF(0, 10 + 20 + 10 + 2 * 8));
    const QSizeF open = FlowLayout::sizeThatFits(kInf, items, 8);
    EXPECT_TRUE(std::isinf(open.width()));
    EXPECT_EQ(open.height(), 20);
    EXPECT_EQ(FlowLayout::sizeThatFits(90, items, 8), QSizeF(90, 20 + 8 + 10));
    EXPECT_EQ(FlowLayout::sizeThatFits(30, {{80, 10}}, 8), QSizeF(30, 10)) << "the proposed width is reported";
}

TEST(FlowLayout, PlacementCentresRowsAndItems) {
    const Sizes items = {{40, 10}, {40, 20}, {40, 10}};
    const QRectF bounds(10, 5, 100, 200);
    const std::vector<QRectF> centred = FlowLayout::place(bounds, items, 8, true);
    // Row 1: two items, 88 wide, centred in 100: starts at 10 + 6; the short
    // one is centred in the 20-high row.
    EXPECT_EQ(centred[0], QRectF(16, 10, 40, 10));
    EXPECT_EQ(centred[1], QRectF(64, 5, 40, 20));
    // Row 2 starts spacing below the tallest item.
    EXPECT_EQ(centred[2], QRectF(40, 33, 40, 10));

    const std::vector<QRectF> leading = FlowLayout::place(bounds, items, 8, false);
    EXPECT_EQ(leading[0], QRectF(10, 10, 40, 10));
    EXPECT_EQ(leading[2], QRectF(10, 33, 40, 10));

    // An item wider than the bounds overflows both sides when centred, the
    // right side otherwise.
    EXPECT_EQ(FlowLayout::place(bounds, {{140, 10}}, 8, true)[0], QRectF(-10, 5, 140, 10));
    EXPECT_EQ(FlowLayout::place(bounds, {{140, 10}}, 8, false)[0], QRectF(10, 5, 140, 10));
}

TEST(FlowLayout, LaysOutWidgetsAtTheirIdealSize) {
    QWidget host;
    auto* layout = new FlowLayout(&host, 8, Qt::AlignHCenter);
    std::vector<QWidget*> chips;
    for (int w : {60, 60, 60}) {
        auto* chip = new QWidget;
        chip->setFixedSize(w, 24);
        layout->addWidget(chip);
        chips.push_back(chip);
    }
    EXPECT_EQ(layout->sizeHint(), QSize(196, 24));
    EXPECT_EQ(layout->heightForWidth(130), 24 + 8 + 24);
    layout->setGeometry(QRect(0, 0, 130, 56));
    EXPECT_EQ(chips[0]->geometry(), QRect(1, 0, 60, 24));
    EXPECT_EQ(chips[1]->geometry(), QRect(69, 0, 60, 24));
    EXPECT_EQ(chips[2]->geometry(), QRect(35, 32, 60, 24));
}

TEST(FlowLayout, FittedChildrenNarrowToTheWidthAndGrow) {
    QWidget host;
    auto* layout = new FlowLayout(&host, 8, Qt::AlignLeft, FlowLayout::Wide::fit);
    auto* small = new QWidget;
    small->setFixedSize(40, 21);
    auto* text = new QLabel(QStringLiteral("words that wrap over more than one line when narrow"));
    text->setWordWrap(true);
    auto* hidden = new QWidget;
    hidden->setFixedSize(30, 30);
    hidden->hide();
    layout->addWidget(small);
    layout->addWidget(hidden);
    layout->addWidget(text);

    // Open width: one row of ideal sizes; the hidden child takes no place.
    const QSize ideal = text->sizeHint();
    EXPECT_EQ(layout->sizeHint(), QSize(40 + 8 + ideal.width(), std::max(21, ideal.height())));

    // Too narrow for the text: it takes the whole width on a row of its own
    // and grows to the height its wrapped lines need.
    const int narrow = 120;
    const int wrapped = text->heightForWidth(narrow);
    ASSERT_GT(ideal.width(), narrow);
    ASSERT_GT(wrapped, ideal.height());
    EXPECT_EQ(layout->heightForWidth(narrow), 21 + 8 + wrapped);
    layout->setGeometry(QRect(0, 0, narrow, 21 + 8 + wrapped));
    EXPECT_EQ(small->geometry(), QRect(0, 0, 40, 21));
    EXPECT_EQ(text->geometry(), QRect(0, 29, narrow, wrapped));

    // Side by side, the shorter child is centred in the row, rounded down
    // to whole pixels.
    QWidget row;
    auto* pair = new FlowLayout(&row, 8, Qt::AlignLeft, FlowLayout::Wide::fit);
    auto* tall = new QWidget;
    tall->setFixedSize(20, 24);
    auto* low = new QWidget;
    low->setFixedSize(40, 21);
    pair->addWidget(tall);
    pair->addWidget(low);
    pair->setGeometry(QRect(0, 0, 68, 24));
    EXPECT_EQ(tall->geometry(), QRect(0, 0, 20, 24));
    EXPECT_EQ(low->geometry(), QRect(28, 1, 40, 21));
}

}  // namespace
