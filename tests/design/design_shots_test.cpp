// Renders every control of the design system in both themes into PNG files
// under $TAVLEN_TEST_OUT (CTest: shots/ in the build folder), so they can be
// looked at, and checks a few colours at known points.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "service/paths.h"
#include "design/anim.h"
#include "design/box_card.h"
#include "design/breakpoints.h"
#include "design/btn.h"
#include "design/card_section.h"
#include "design/cell.h"
#include "design/check_mark.h"
#include "design/code_box.h"
#include "design/confirm_layer.h"
#include "design/empty_line.h"
#include "design/fact.h"
#include "design/fonts.h"
#include "design/hairline.h"
#include "design/page_scroll.h"
#include "design/pill.h"
#include "design/pill_row.h"
#include "design/segmented.h"
#include "design/spinner.h"
#include "design/t.h"
#include "design/t_field.h"
#include "design/t_switch.h"
#include "design/t_text_area.h"
#include "design/text_block.h"
#include "design/theme.h"
#include "design/toast_layer.h"
#include "window/store_layers.h"
#include "state/store.h"
#include "svg_shots.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

// Paints its own background from T::bg at each paint, so one board can be grabbed in both themes
// without being rebuilt.
class Board : public QWidget {
public:
    // Qt need not clear the widget first, since paintEvent fills the whole rectangle.
    Board() { setAutoFillBackground(false); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), T::bg());
    }
};

// Fakes the pointer entering. No leave event follows, so the widget keeps its hovered look through
// both grabs.
void hover(QWidget* w) {
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(w, &e);
}

// The items keep their natural size and are packed to the left by the stretch at the end. The
// layout makes the row their parent, so they are deleted together with it.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> items) {
    auto* r = new QWidget(parent);
    auto* l = new QHBoxLayout(r);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    for (QWidget* w : items) l->addWidget(w, 0, Qt::AlignVCenter);
    l->addStretch(1);
    return r;
}

class Shots : public ::testing::Test {
protected:
    AnimClockGuard animBack;
    // In instant mode animations jump to their end, so a grab shows the settled look and no test
    // has to wait. The fonts are registered first, because the controls measure their texts with
    // them.
    void SetUp() override {
        Fonts::registerAll();
        AnimClock::setManualTime(std::nullopt);
        AnimClock::setInstant(true);
    }
    // shoot() leaves the light theme set, so dark is put back for what runs next, and animations
    // take time again.
    void TearDown() override {
        AnimClock::setInstant(false);
        Theme::instance().setStored("dark");
    }
    // Grabs `w` once per theme; returns the two images (dark, light).
    std::pair<QImage, QImage> shoot(QWidget* w, const QString& name) {
        std::pair<QImage, QImage> out;
        for (bool dark : {true, false}) {
            Theme::instance().setStored(dark ? "dark" : "light");
            // Lets the repaints and layout changes caused by the theme switch run before the grab.
            QApplication::processEvents();
            const QImage img = w->grab().toImage();
            // A file that cannot be written fails the test but does not stop it; the image is
            // still returned for the colour checks.
            EXPECT_TRUE(saveShot(img, QString("design_%1_%2.png").arg(name, dark ? "dark" : "light")));
            (dark ? out.first : out.second) = img;
        }
        return out;
    }
    QTemporaryDir dir;
    ThemeGuard themeBack;
    PathsRootGuard rootSet{dir.path()};
};

// Callers pass widget coordinates and this reads image pixels. The two agree as long as the
// screen's scale factor is 1.
QColor at(const QImage& img, QPoint p) {
    return img.pixelColor(p);
}

}  // namespace

TEST_F(Shots, Buttons) {
    Board b;
    auto* col = new QVBoxLayout(&b);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);
    struct K {
        BtnKind k;
        const char* name;
    } kinds[] = {{BtnKind::primary, "Primary"},
                 {BtnKind::outline, "Outline"},
                 {BtnKind::ghost, "Ghost"},
                 {BtnKind::subtle, "Subtle"},
                 {BtnKind::danger, "Delete"}};
    // One row for each kind, with the same seven states in the same order, so the columns can be
    // compared by eye.
    for (const auto& k : kinds) {
        auto* rest = new Btn(k.name, k.k);
        auto* hov = new Btn(QString(k.name) + " hover", k.k);
        auto* icon = new Btn("With icon", k.k);
        icon->setIcon(Ph::plus);
        icon->setTrailingIcon(Ph::arrowRight);
        auto* busy = new Btn("Busy", k.k);
        busy->setIcon(Ph::plus);
        busy->setBusy(true);
        auto* off = new Btn("Disabled", k.k);
        off->setDisabled(true);
        auto* small = new Btn("Small", k.k);
        small->setSmall(true);
        auto* large = new Btn("Large", k.k);
        large->setLarge(true);
        col->addWidget(row(&b, {rest, hov, icon, busy, off, small, large}));
        // Sent once the button is in its row; the hovered look is reached at once because
        // animations are instant.
        hover(hov);
    }
    auto* full = new Btn("Full width", BtnKind::primary);
    full->setFull(true);
    col->addWidget(full);
    auto* narrow = new Btn("A title far too long for the space it is given", BtnKind::outline);
    // Forces the title to be wider than its button, so the picture shows how a title is cut.
    narrow->setFixedWidth(160);
    col->addWidget(narrow);
    b.resize(980, 420);
    b.show();
    const auto [dark, light] = shoot(&b, "buttons");
    // The primary button's fill at its middle is T.primary in each theme.
    Btn* first = b.findChildren<Btn*>().first();
    // Twelve pixels below the centre is past the letters and still inside the 36-pixel button: 17
    // + 12 = 29. At the centre itself a glyph could be hit.
    const QPoint mid = first->mapTo(&b, first->rect().center()) + QPoint(0, 12);
    EXPECT_EQ(at(dark, mid).name(), "#f2f2f3");
    EXPECT_EQ(at(light, mid).name(), "#161616");
}

TEST_F(Shots, FieldsAndSwitches) {
    Board b;
    auto* col = new QVBoxLayout(&b);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);
    auto* empty = new TField("Service key");
    auto* filled = new TField("Name");
    filled->setText("Anna Petrova");
    auto* mono = new TField("sk-…");
    mono->setMono(true);
    mono->setText("sk-live-0123456789abcdef");
    auto* secure = new TField("Password");
    secure->setSecure(true);
    secure->setText("hunter2");
    auto* focused = new TField("Focused");
    for (auto* f : {empty, filled, mono, secure, focused}) col->addWidget(f);
    // The second line is longer than the board is wide, so the picture shows wrapping as well as a
    // line break typed by the user.
    auto* area = new TTextArea("Write a memory…", 100);
    area->setText("First line\nSecond line with a bit more text that wraps once the width runs out, as text does.");
    col->addWidget(area);
    auto* monoArea = new TTextArea("Skill", 60);
    monoArea->setMono(true);
    col->addWidget(monoArea);
    auto* on = new TSwitch(true);
    auto* off = new TSwitch(false);
    col->addWidget(row(&b, {on, off}));
    b.resize(420, 560);
    b.show();
    // Focus is asked for after the board is shown, since it cannot take effect in a window that is
    // not yet visible.
    focused->editor()->setFocus();
    QApplication::processEvents();
    const auto [dark, light] = shoot(&b, "fields");
    // The field's background is T.bg, its border T.line.
    const QPoint inside = empty->mapTo(&b, QPoint(200, 20));
    EXPECT_EQ(at(dark, inside).name(), "#0d0d0f");
    EXPECT_EQ(at(light, inside).name(), "#f7f7f6");
    // x 21 falls on the knob of a switch that is on, and x 5 below on the bare track to its left.
    // The pair shows that knob and track use opposite theme colours.
    const QPoint knobOn = on->mapTo(&b, QPoint(21, 9));
    EXPECT_EQ(at(dark, knobOn).name(), "#0d0d0f");  // the knob in T.bg on T.fg
    const QPoint trackOn = on->mapTo(&b, QPoint(5, 9));
    EXPECT_EQ(at(dark, trackOn).name(), "#f2f2f3");
}

TEST_F(Shots, CodeBoxAndStatusViews) {
    // Declared before the board, and so destroyed after it: the code box holds a callback that
    // refers to this store.
    Store store;
    Board b;
    auto* col = new QVBoxLayout(&b);
    col->setContentsMargins(20, 8, 20, 20);
    col->setSpacing(10);
    col->addWidget(
        new CodeBox("npm install -g @tavlen/cli\ntavlen login --key "
                    "sk-live-0123456789abcdef-a-very-long-line-that-scrolls-sideways",
                    std::nullopt, [&store](const QString& s) { store.copy(s); }));
    auto* cell = new Cell;
    cell->addWidget(new TextBlock("Cell line one", Font::inter(13.5), T::fg));
    cell->addWidget(new TextBlock("Cell line two", Font::inter(12), T::muted));
    col->addWidget(cell);
    col->addWidget(row(
        &b, {new Fact("Balance", "1 234 567 tokens"), new Fact("Key", "sk-live-0123456789abcdef0123456789", true)}));
    col->addWidget(row(&b, {new CheckMark(true, false), new CheckMark(false, true), new CheckMark(false, false)}));
    col->addWidget(new EmptyLine("Nothing here yet.\nRequests will show up here."));
    col->addWidget(new Spinner);
    col->addWidget(new Hairline);
    b.resize(520, 520);
    b.show();
    const auto [dark, light] = shoot(&b, "code_status");
    CodeBox* box = b.findChild<CodeBox*>();
    // Halfway across and 4 pixels above the lower edge, below the last line of text, so the box's
    // own background is read.
    const QPoint inBox = box->mapTo(&b, QPoint(box->width() / 2, box->height() - 4));
    EXPECT_EQ(at(dark, inBox).name(), "#0f0f11");
    EXPECT_EQ(at(light, inBox).name(), "#f3f3f3");
}

TEST_F(Shots, PillsAndSegment) {
    Board b;
    auto* col = new QVBoxLayout(&b);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);
    auto* rest = new Pill("All", 128, false, std::nullopt, std::nullopt, false, {});
    auto* hov = new Pill("Hovered", std::nullopt, false, std::nullopt, std::nullopt, false, {});
    auto* active = new Pill("Active", 7, true, std::nullopt, std::nullopt, false, {});
    auto* icon = new Pill("Images", std::nullopt, false, Ph::image, std::nullopt, false, {});
    // Given both an icon and a provider, and a count of 0, to show in one picture how these
    // combine.
    auto* both = new Pill("Vendor", 0, false, Ph::sparkle, QString("openai"), false, {});
    col->addWidget(row(&b, {rest, hov, active, icon, both}));
    hover(hov);
    col->addWidget(new Seg({{1, "Day"}, {2, "Week"}, {3, "Month"}}, 2, true));
    // Same control with the last flag off, so the two ways of sizing the pills can be seen one
    // above the other.
    col->addWidget(new Seg({{1, "Fast"}, {2, "Balanced"}, {3, "Deep"}}, 1, false));
    auto* pills = new PillRow;
    // Nine pills are meant to be more than one line of the 520-pixel board can show. The third is
    // the active one.
    for (int i = 0; i < 9; ++i)
        pills->addWidget(new Pill(QString("Filter %1").arg(i), i, i == 2, std::nullopt, std::nullopt, false, {}));
    col->addWidget(pills);
    b.resize(520, 300);
    b.show();
    // No pixel is checked here; the test fails only if an image cannot be saved, and the looks are
    // left to the eye.
    shoot(&b, "pills");
}

TEST_F(Shots, PageFrameWideAndNarrow) {
    // The two widths lie on either side of 768, where the page margins change, and of 1024, where
    // a card section splits into two columns.
    for (int width : {1100, 700}) {
        Board b;
        auto* l = new QVBoxLayout(&b);
        l->setContentsMargins(0, 0, 0, 0);
        auto* page = new PageScroll;
        l->addWidget(page);
        // Written on the board, above the page, so everything added below finds it by looking up
        // through its parents.
        Breakpoints::set(&b, width);
        auto* card = new BoxCard(20);
        auto* s1 =
            new CardSection(QString("Service key"),
                            QString("The key signs every request. Keep it secret; it can be revoked at any time."),
                            true, true, new Btn("Reveal", BtnKind::outline));
        auto* f = new TField("sk-…");
        s1->addWidget(f);
        auto* s2 = new CardSection(QString("Memory"), std::nullopt, false, false, new TSwitch(true));
        s2->addWidget(new TextBlock("Remembers what you tell it between chats.", Font::inter(13.5), T::muted));
        card->addWidget(s1);
        card->addWidget(s2);
        page->addWidget(card);
        b.resize(width, 460);
        b.show();
        // The cards were added after the width was first written. Moving it by one and back gives
        // two real changes now that the tree is complete, and ends at the width wanted.
        Breakpoints::set(&b, width + 1);
        Breakpoints::set(&b, width);
        QApplication::processEvents();
        shoot(&b, QString("page_%1").arg(width));
    }
}

TEST_F(Shots, ToastAndConfirmLayers) {
    Store store;
    Board root;
    root.resize(800, 520);
    auto* content = new QLabel("Page content", &root);
    content->setGeometry(24, 24, 300, 30);
    ToastLayer toast(&root);
    // Made after the toast layer, so the confirm layer lies above it and its backdrop covers a
    // toast as well.
    AskLayer ask(&root);
    // Both layers are tied to the store before anything is announced, so the calls below reach the
    // screen through the store alone.
    bindToasts(store, &toast);
    bindAsks(store, &ask);
    root.show();
    store.notify("Model switched",
                 QString("Answers now come from the deep model; a very long detail line wraps inside the card."), true);
    QApplication::processEvents();
    shoot(&root, "toast");
    // Raised together with the request, so that the second picture shows a failure toast under the
    // backdrop.
    store.notify("Could not save", std::nullopt, false);
    store.confirm("Delete this chat?", QString("The chat and its pictures are removed for good."), "Delete", true,
                  [] {});
    QApplication::processEvents();
    const auto [dark, light] = shoot(&root, "confirm");
    // The backdrop darkens the page: black at 45 % over T.bg.
    const QColor d = at(dark, QPoint(5, 300));
    // 0x0d is 13, and 13 / 255 x 0.55 is about 0.028. For the light page 0xf7 is 247, which gives
    // about 0.533. The point at x 5 is clear of the label and of the card.
    EXPECT_NEAR(d.redF(), 0x0d / 255.0 * 0.55, 0.02);
    const QColor l = at(light, QPoint(5, 300));
    EXPECT_NEAR(l.redF(), 0xf7 / 255.0 * 0.55, 0.02);
    const QRectF card = ask.cardRect();
    // Ten pixels under the middle of the card's upper edge there is padding and no text. Pure
    // white there means that the backdrop lies behind the card and does not tint it.
    EXPECT_EQ(at(light, (card.topLeft() + QPointF(card.width() / 2, 10)).toPoint()).name(), "#ffffff");
}
