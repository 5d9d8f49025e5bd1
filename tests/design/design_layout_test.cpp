/*
 * Checks the sizes and positions that the layouts and text helpers work out. Layout tests write a
 * page width on a host with Breakpoints::set and let the widgets below read it, so column counts
 * and margins follow that stored number and not the widget's real size. Some hand a rectangle
 * straight to the layout, while others show the host and measure the result. The last test
 * measures, breaks and paints the same short texts through several helpers, which must agree with
 * each other.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>

#include "design/auto_grid.h"
#include "design/box_card.h"
#include "design/breakpoints.h"
#include "design/card_section.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/cell.h"
#include "design/fact.h"
#include "design/text_block.h"
#include "design/page_scroll.h"
#include "design/pill.h"
#include "design/pill_row.h"
#include "design/t.h"
#include "design/theme.h"
#include "design/weight_row.h"

using namespace tavlen;

TEST(DesignLayout, BreakpointsDefaultAndInheritance) {
    // The child is declared after the host and so destroyed first; the other way round the host
    // would try to delete an object on the stack.
    QWidget host, child(&host);
    EXPECT_EQ(Breakpoints::of(&child).width, 1024);
    // Written on the host and read from the child: the lookup goes up through the parents, and
    // 1024 is the answer when none of them holds a width.
    Breakpoints::set(&host, 700);
    EXPECT_EQ(Breakpoints::of(&child).width, 700);
}

TEST(DesignLayout, AutoGridColumnCounts) {
    struct Case {
        qreal width;
        int max, want;
    } cases[] = {{639, 4, 1},  {640, 4, 2},  {1023, 4, 2}, {1024, 4, 3}, {1279, 4, 3},
                 {1280, 4, 4}, {1100, 2, 2}, {1300, 2, 2}, {1024, 3, 3}, {1300, 3, 3}};
    // The steps are 640, 1024 and 1280 for two, three and four columns, with the maximum as a cap:
    // 1100 would give three, but a maximum of 2 makes it two.
    for (const auto& c : cases) EXPECT_EQ(AutoGrid::columns(c.width, c.max), c.want) << c.width << "/" << c.max;
    QWidget host;
    AutoGrid grid(4, 12, &host);
    EXPECT_EQ(grid.columns(), 3);  // nobody wrote a width: 1024
}

TEST(DesignLayout, AutoGridPlacesCellsInEqualColumns) {
    QWidget host;
    Breakpoints::set(&host, 700);
    auto* grid = new AutoGrid(4, 10, &host);
    QList<QWidget*> cells;
    for (int i = 0; i < 3; ++i) {
        auto* c = new QWidget;
        c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        c->setFixedHeight(40);
        grid->addWidget(c);
        cells << c;
    }
    // The stored width of 700 gives two columns, although the 410 pixels laid out would give one
    // by themselves. The columns are (410 - 10) / 2 = 200 wide; three cells make two rows, 40 + 10
    // + 40 = 90.
    EXPECT_EQ(grid->heightForWidth(410), 90);
    grid->layout()->setGeometry(QRect(0, 0, 410, 90));
    EXPECT_EQ(cells[0]->geometry(), QRect(0, 0, 200, 40));
    EXPECT_EQ(cells[1]->geometry(), QRect(210, 0, 200, 40));
    EXPECT_EQ(cells[2]->geometry(), QRect(0, 50, 200, 40));
}

// Columns that split on a half pixel: rounding each cell's left edge and
// width alone put the last cell a pixel past the grid.
TEST(DesignLayout, AutoGridCellsEndInsideTheGrid) {
    QWidget host;
    Breakpoints::set(&host, 700);
    auto* grid = new AutoGrid(2, 8, &host);
    QList<QWidget*> cells;
    for (int i = 0; i < 2; ++i) {
        auto* c = new QWidget;
        c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        c->setFixedHeight(40);
        grid->addWidget(c);
        cells << c;
    }
    // At 725 a column is (725 - 8) / 2 = 358.5 wide and the second starts at 366.5. Rounded apart
    // these become 367 and 359, which ends at 726. The other two widths split on a half pixel as
    // well.
    for (int width : {725, 597, 411}) {
        grid->layout()->setGeometry(QRect(0, 0, width, 40));
        EXPECT_LE(cells[1]->geometry().right(), width - 1) << width;
        // QRect::right() is the last pixel inside, so this accepts a gap of 7 or more: rounding
        // may cost the gap one pixel, and the cells still cannot touch.
        EXPECT_LE(cells[0]->geometry().right() + 8, cells[1]->geometry().left()) << width;
    }
}

TEST(DesignLayout, WeightRowWidths) {
    struct Case {
        QList<qreal> weights;
        qreal spacing, width;
        int n;
        QList<qreal> want;
    } cases[] = {
        {{2, 1}, 14, 314, 2, {200, 100}},
        {{2}, 0, 300, 3, {150, 75, 75}},     // missing weights count 1
        {{1, 1, 5}, 0, 200, 2, {100, 100}},  // extra weights ignored
        {{1, 1}, 500, 300, 2, {0, 0}},       // the gaps take everything
        {{1}, 10, 300, 0, {}},
    };
    // The spacing comes off first, then the rest is shared by weight: (314 - 14) split 2 to 1 is
    // 200 and 100. One weight for three items counts as 2, 1, 1, so 300 gives 150, 75, 75. Gaps
    // wider than the row give zero widths, not negative ones.
    for (const auto& c : cases) {
        WeightRow row(c.weights, c.spacing);
        EXPECT_EQ(row.widths(c.width, c.n), c.want);
    }
    WeightRow empty({1}, 14);
    EXPECT_EQ(empty.sizeHint(), QSize(800, 0));
}

TEST(DesignLayout, WeightRowItemsEndInsideTheRow) {
    QWidget host;
    auto* row = new WeightRow({1, 1}, 14);
    // The layout is installed before the items are added, so addWidget gives them the host as
    // parent and the host deletes them.
    host.setLayout(row);
    auto* a = new QWidget;
    auto* b = new QWidget;
    row->addWidget(a);
    row->addWidget(b);
    // Both widths leave an odd number after the gap of 14, 711 and 583, so the two equal items
    // meet on a half pixel.
    for (int width : {725, 597}) {
        row->setGeometry(QRect(0, 0, width, 10));
        EXPECT_LE(b->geometry().right(), width - 1) << width;
        EXPECT_LE(a->geometry().right() + 14, b->geometry().left()) << width;
    }
}

TEST(DesignLayout, PageScrollMarginsAndColumn) {
    QWidget host;
    auto* page = new PageScroll(&host);
    Breakpoints::set(&host, 767);
    EXPECT_EQ(page->pageMargins(), QMargins(16, 20, 16, 64));
    Breakpoints::set(&host, 768);
    EXPECT_EQ(page->pageMargins(), QMargins(24, 24, 24, 64));
    auto* block = new QWidget;
    block->setMinimumHeight(100);
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    page->addWidget(block);
    page->setGeometry(0, 0, 2000, 600);
    host.resize(2000, 600);
    host.show();
    EXPECT_EQ(page->column()->width(), 1440);
    // The column stops growing at 1440 and stays at the left margin; centred in 2000 pixels it
    // would start at 280.
    EXPECT_EQ(page->column()->mapTo(page, QPoint(0, 0)).x(), 24);
}

TEST(DesignLayout, CardSectionSplitsFrom1024) {
    QWidget host;
    auto* s = new CardSection(QString("Key"), QString("Explains"), false, true, nullptr, &host);
    auto* c = new QLabel("content");
    s->addWidget(c);
    Breakpoints::set(&host, 1023);
    EXPECT_FALSE(s->sideBySide());
    Breakpoints::set(&host, 1024);
    EXPECT_TRUE(s->sideBySide());
    // The section is 900 wide here and stays split, because the stored 1024 decides and not its
    // own geometry.
    s->setGeometry(0, 0, 900, 300);
    host.resize(900, 300);
    host.show();
    EXPECT_EQ(s->head()->width(), 300);
    // right() is inclusive, hence the extra 1: a head covering 0 to 299 and content starting at
    // 356 are 56 apart.
    EXPECT_EQ(s->content()->x() - s->head()->geometry().right() - 1, 56);
    EXPECT_EQ(s->head()->y(), 24);  // below the hairline and its space
    auto* plain = new CardSection(QString("T"), std::nullopt, true, false, nullptr, &host);
    // The stored width is still 1024, so width is not the only condition for the split.
    EXPECT_FALSE(plain->sideBySide());
}

TEST(DesignLayout, BoxCardPaddingTwentyGetsTwentyTwoVertically) {
    EXPECT_EQ(BoxCard::marginsFor(20), QMargins(20, 22, 20, 22));
    EXPECT_EQ(BoxCard::marginsFor(16), QMargins(16, 16, 16, 16));
}

TEST(DesignLayout, PillRowScrollsBelow640AndWrapsFrom640) {
    QWidget host;
    auto* row = new PillRow(&host);
    for (int i = 0; i < 8; ++i)
        row->addWidget(
            new Pill(QString("Filter %1").arg(i), std::nullopt, i == 0, std::nullopt, std::nullopt, false, {}));
    Breakpoints::set(&host, 639);
    EXPECT_TRUE(row->scrolls());
    row->setGeometry(0, 0, 300, 32);
    EXPECT_GT(row->scrollRange(), 0);
    EXPECT_EQ(row->findChildren<Pill*>().first()->x(), 1);
    Breakpoints::set(&host, 640);
    EXPECT_FALSE(row->scrolls());
    // Asked again after the switch to 640, since the height now depends on how many lines the
    // pills wrap into.
    const int h = row->heightForWidth(300);
    EXPECT_GT(h, 32 * 2);  // several lines of 32 with 6 between
    // n lines take 38n - 6 pixels. Three lines make 108, and 108 + 6 = 114 is 3 x 38.
    EXPECT_EQ((h + 6) % (32 + 6), 0);
}

TEST(DesignLayout, CellFillIsForegroundAtFourPercent) {
    // name() gives the colour without its alpha, so the four percent is checked on its own, to
    // about one step of an 8-bit channel.
    EXPECT_EQ(Cell::kFill.resolve(false).name(), "#111111");
    EXPECT_EQ(Cell::kFill.resolve(true).name(), "#f2f2f3");
    EXPECT_NEAR(Cell::kFill.resolve(true).alphaF(), 0.04, 0.004);
}

// Beside a stretch a fact keeps the width of its label and value; squeezed,
// it gives way and its value elides.
TEST(DesignLayout, FactKeepsItsTextsBesideAStretchAndElidesWhenSqueezed) {
    QWidget row;
    auto* box = new QHBoxLayout(&row);
    box->setContentsMargins(0, 0, 0, 0);
    auto* fact = new Fact("Баланс", "1 234 567 токенов");
    box->addWidget(fact);
    box->addStretch(1);
    row.resize(800, 80);
    row.show();
    QApplication::processEvents();
    const int natural = fact->valueView()->sizeHint().width();
    // The label and value sit inside the cell's padding, which counts once on either side.
    EXPECT_GE(fact->width(), natural + 2 * int(Cell::kPadding));
    EXPECT_GE(fact->valueView()->width(), natural);
    row.resize(90, 80);
    QApplication::processEvents();
    EXPECT_LE(fact->width(), 90);
    EXPECT_LT(fact->valueView()->width(), natural);
}

// A short text given exactly the width of its advance stays on one line
// whole, in every face and size the pages set such texts in, whatever its
// last glyph's overhang; wrapped, a text breaks only where a word ends, and
// only a word wider than a whole line breaks inside.
TEST(DesignText, AShortTextAtItsNaturalWidthStaysWhole) {
    // Must come before the first font is built and measured, or the widths could belong to a
    // substitute face.
    Fonts::registerAll();
    const QFont fonts[] = {Font::inter(13.5), Font::inter(12), Font::inter(15, QFont::Medium),
                           Font::inter(20, QFont::DemiBold), Font::mono(13)};
    const QString texts[] = {"+250K", "+50K", "+1.2M", "+999", "+12M", "+1.5M", "Ключ не найден или уже использован",
                             "Ключ отвязан", "AVATAR", "fff", "12,5 K", "Объединено 2 из 3"};
    for (const QFont& font : fonts)
        for (const QString& text : texts) {
            const qreal natural = TextBlock::naturalWidth(text, font);
            const std::string where = text.toStdString() + " at " + std::to_string(font.pointSizeF()) + " " +
                                      font.family().toStdString();
            EXPECT_EQ(DrawnText::clampedLines(text, font, natural, 5), 1) << where;
            EXPECT_EQ(DrawnText::clampedText(text, font, natural, 5), text) << where;
            EXPECT_DOUBLE_EQ(TextBlock::measure(text, font, natural, 4), QFontMetricsF(font).height()) << where;
            QTextLayout layout(text, font);
            DrawnText::breakLines(layout, {.width = natural});
            EXPECT_EQ(layout.lineCount(), 1) << where;
            // Painted through the shared path: the one line, whole.
            QImage img(int(natural) + 40, 200, QImage::Format_ARGB32_Premultiplied);
            QPainter p(&img);
            p.setFont(font);
            EXPECT_EQ(DrawnText::clamped(p, QRectF(10, 10, natural, 100), Qt::AlignRight, text, 5,
                                         QFontMetricsF(font).height()),
                      1)
                << where;
        }
    const QFont font = Font::inter(13.5);
    const auto lines = [&](const QString& text, qreal width) {
        QTextLayout layout(text, font);
        DrawnText::breakLines(layout, {.width = width});
        return DrawnText::linesOf(layout);
    };
    // Two amounts in the room of one: one under the other, each whole.
    EXPECT_EQ(lines("+250K +50K", TextBlock::naturalWidth("+250K", font)), QStringList({"+250K", "+50K"}));
    // A word wider than the line breaks where the line ends, its neighbours whole.
    const QString word = "tv_live_AAAAaaaa1111BBBBbbbb2222";
    const QString text = "ключ " + word + " найден";
    // Half the word's width forces the word itself onto at least two lines. With the short word
    // before it standing alone, that makes three or more.
    const qreal width = TextBlock::naturalWidth(word, font) / 2;
    const QStringList broken = lines(text, width);
    ASSERT_GE(broken.size(), 3);
    EXPECT_EQ(broken.first(), "ключ");
    EXPECT_TRUE(broken.last().endsWith("найден")) << broken.last().toStdString();
    // Spaces are dropped on both sides because line ends swallow them; everything else must appear
    // once and in order.
    EXPECT_EQ(broken.join(QString()).remove(' '), QString(text).remove(' '));
    for (const QString& line : broken) EXPECT_LE(TextBlock::naturalWidth(line, font), width + 0.5) << line.toStdString();
}
