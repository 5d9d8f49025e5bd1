/*
 * Drives the design widgets with made-up mouse and key events and an animation clock that is
 * stepped by hand, then checks the colours, sizes and state the widgets report. The fixture stops
 * the clock before a test body runs, so a fade or a spring moves when the test calls settle() or
 * AnimClock::advance and can be read halfway. Where a widget works through a Store, the test binds
 * the two first, then follows a click from the widget into the store and back to what is on
 * screen. The scroll bar test stands outside the fixture and applies the theme itself.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include "service/paths.h"
#include "design/anim.h"
#include "design/btn.h"
#include "design/check_mark.h"
#include "design/code_box.h"
#include "design/confirm_layer.h"
#include "design/pill.h"
#include "design/plain_label.h"
#include "design/fonts.h"
#include "design/paint_log.h"
#include "design/scroll_style.h"
#include "design/segmented.h"
#include "design/t.h"
#include "design/t_field.h"
#include "design/t_switch.h"
#include "design/t_text_area.h"
#include "design/theme.h"
#include "design/toast_layer.h"
#include "service/translation.h"
#include "window/store_layers.h"
#include "state/store.h"
#include "support/real_input.h"
#include "support/shots.h"
#include "support/toasts_seen.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

// Input sent straight to a widget, as the window system would deliver it.
void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    // The buttons argument is the state after the event, as Qt reports it: a press passes the left
    // button, a release passes none. sendEvent delivers before it returns, so the effect can be
    // checked on the next line.
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void press(QWidget* w, QPoint pos) {
    mouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton);
}
// The left button stays down during the move, which makes it a drag and not a hover.
void moveTo(QWidget* w, QPoint pos) {
    mouse(w, QEvent::MouseMove, pos, Qt::LeftButton);
}
void release(QWidget* w, QPoint pos) {
    mouse(w, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}
// Without a point the click lands in the middle of the widget: (59, 17) for one of 120 x 36, since
// QRect::center() rounds down. The clock does not move between press and release.
void click(QWidget* w, std::optional<QPoint> at = std::nullopt) {
    const QPoint pos = at.value_or(w->rect().center());
    press(w, pos);
    release(w, pos);
}
void key(QWidget* w, int k, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &up);
}
// Qt's codes for Latin letters and digits equal the upper-case character, so "a" goes out as key
// 65 with the text "a". The text keeps its own case, and that is what an editor inserts.
void type(QWidget* w, const QString& text) {
    for (QChar c : text) key(w, c.toUpper().unicode(), QString(c));
}

// The members' order matters: rootSet is built from dir.path(), so dir is declared before it, and
// since destruction runs backwards the root guard is gone before the folder is deleted. The guards
// are destroyed after TearDown() has run.
class Controls : public ::testing::Test {
protected:
    AnimClockGuard animBack;
    // Instant mode has to be off here, or the halfway values some tests read would not exist. The
    // clock then stands at 50.0 until a test advances it.
    void SetUp() override {
        AnimClock::setInstant(false);
        AnimClock::setManualTime(50.0);
        Theme::instance().apply();
    }
    void TearDown() override { AnimClock::setManualTime(std::nullopt); }
    void settle() {
        // 120 steps of 1/60 come to two seconds of clock time, taken in frame-sized steps as a
        // running window would, not in one jump.
        for (int i = 0; i < 120; ++i) AnimClock::advance(1 / 60.0);
    }
    QTemporaryDir dir;
    ThemeGuard themeBack;
    PathsRootGuard rootSet{dir.path()};
};

}  // namespace

TEST_F(Controls, ButtonSizesFollowTheFlags) {
    struct Case {
        bool small, large;
        qreal height, pad, font, icon;
    } cases[] = {
        {false, false, 36, 16, 13, 16},
        {true, false, 32, 14, 12.5, 14},
        {false, true, 44, 24, 14, 16},
        {true, true, 44, 24, 14, 14},  // large wins, except for the icon
    };
    // A fresh button per case keeps the flags of one case from leaking into the next. The last
    // line of the loop checks that a layout is offered the same height as the capsule that gets
    // drawn.
    for (const auto& c : cases) {
        Btn b("Save");
        b.setSmall(c.small);
        b.setLarge(c.large);
        EXPECT_EQ(b.capsuleHeight(), c.height);
        EXPECT_EQ(b.padding(), c.pad);
        EXPECT_EQ(b.titleSize(), c.font);
        EXPECT_EQ(b.iconSize(), c.icon);
        EXPECT_EQ(b.sizeHint().height(), int(c.height));
    }
}

TEST_F(Controls, ButtonColoursPerKindAndHover) {
    // The T colours resolve against the current theme, so the theme is switched before the buttons
    // are built and before the expected colours are read.
    for (bool dark : {true, false}) {
        Theme::instance().setStored(dark ? "dark" : "light");
        Btn danger("x", BtnKind::danger);
        // The number passed to the colour methods is the hover amount: 0 at rest, 1 fully hovered.
        EXPECT_EQ(danger.contentColor(0), QColor(Qt::white));
        EXPECT_NEAR(danger.fillColor(1).alphaF(), 0.85, 0.01);
        EXPECT_NEAR(danger.strokeColor(1).alphaF(), 1.0, 0.01);  // a full ring shows round the fill
        Btn primary("x", BtnKind::primary);
        // rgb() leaves the alpha out, so this compares the hue alone; the next line looks at the
        // hovered alpha.
        EXPECT_EQ(primary.fillColor(0).rgb(), T::primary().rgb());
        EXPECT_NEAR(primary.fillColor(1).alphaF(), 0.85, 0.01);
        Btn outline("x", BtnKind::outline);
        EXPECT_EQ(outline.strokeColor(0), T::line2());
        EXPECT_EQ(outline.strokeColor(1), T::fg());
        // An outline button answers the pointer with its ring and its fill stays fully
        // transparent, unlike the ghost and subtle kinds below, which gain a fill and no ring.
        EXPECT_EQ(outline.fillColor(1).alpha(), 0);
        for (BtnKind k : {BtnKind::ghost, BtnKind::subtle}) {
            Btn b("x", k);
            EXPECT_EQ(b.strokeColor(0).alpha(), 0);
            EXPECT_EQ(b.strokeColor(1).alpha(), 0);
            EXPECT_EQ(b.fillColor(0).alpha(), 0);
            EXPECT_EQ(b.fillColor(1), T::accent());
        }
        Btn subtle("x", BtnKind::subtle);
        EXPECT_EQ(subtle.contentColor(0), T::muted());
        EXPECT_EQ(subtle.contentColor(1), T::fg());
    }
    Theme::instance().setStored("dark");
}

TEST_F(Controls, ButtonClicksRunTheActionOnlyWhenUsable) {
    QWidget host;
    // The host is larger than the button, so the pointer has somewhere to go when it is dragged
    // off.
    host.resize(300, 100);
    Btn b("Go", BtnKind::primary, &host);
    b.setGeometry(10, 10, 120, 36);
    int runs = 0;
    b.setAction([&] { ++runs; });
    host.show();
    click(&b, QPoint(60, 18));
    EXPECT_EQ(runs, 1);
    // Released outside: nothing runs and the drawing returns to full size.
    press(&b, QPoint(60, 18));
    // The clock must run before the scale is read: a press starts the shrinking, and the drawing
    // reaches kPressScale only with time.
    settle();
    EXPECT_NEAR(b.pressScale(), Btn::kPressScale, 1e-9);
    // Positions are in the button's own coordinates, so (200, 80) lies outside its 120 x 36 and
    // the release there must not count as a click.
    moveTo(&b, QPoint(200, 80));
    release(&b, QPoint(200, 80));
    settle();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(b.pressScale(), 1);
    b.setBusy(true);
    click(&b, QPoint(60, 18));
    EXPECT_EQ(runs, 1);
    // Busy is cleared before the button is disabled, so the next click tests the disabled state
    // alone.
    b.setBusy(false);
    b.setDisabled(true);
    click(&b, QPoint(60, 18));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(b.pressScale(), 1);
}

TEST_F(Controls, FullButtonsSpanTheRowOthersKeepTheirWidth) {
    QWidget row;
    auto* l = new QHBoxLayout(&row);
    l->setContentsMargins(0, 0, 0, 0);
    auto* a = new Btn("One");
    auto* b = new Btn("Two");
    l->addWidget(a);
    l->addWidget(b);
    // The stretch takes what the two buttons leave of the 600 pixels; without it the layout would
    // have to hand them the spare width.
    l->addStretch(1);
    row.resize(600, 40);
    row.show();
    EXPECT_EQ(a->width(), a->sizeHint().width());
    EXPECT_EQ(b->width(), b->sizeHint().width());
    QWidget row2;
    auto* l2 = new QHBoxLayout(&row2);
    l2->setContentsMargins(0, 0, 0, 0);
    auto* full = new Btn("Continue");
    // There is no stretch in this row and its margins are zero, so the button's width must equal
    // the row's 600 exactly.
    full->setFull(true);
    l2->addWidget(full);
    row2.resize(600, 40);
    row2.show();
    EXPECT_EQ(full->width(), 600);
}

TEST_F(Controls, TextFieldSubmitsFadesAndMasks) {
    QWidget host;
    host.resize(300, 60);
    TField f("Key", &host);
    f.setGeometry(0, 0, 300, 40);
    QString written;
    int submits = 0;
    f.onChange([&](const QString& t) { written = t; });
    f.onSubmit([&] { ++submits; });
    f.setNumeric(true);
    host.show();
    EXPECT_EQ(f.height(), 40);
    EXPECT_EQ(f.borderColor(), T::line());
    f.editor()->setFocus();
    // Focus depends on the window becoming active, which arrives through the event loop.
    QApplication::processEvents();
    type(f.editor(), "ab1");
    EXPECT_EQ(written, "ab1");  // a numeric field takes letters too
    // The Return key carries "\r" as its text, like a real keyboard's. It must submit without
    // adding a character, which the text check below confirms.
    key(f.editor(), Qt::Key_Return, "\r");
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(f.text(), "ab1");
    // Whether the field really gets focus is up to the platform the test runs on, so the fade is
    // checked only when it did.
    if (f.focused()) {
        // 0.075 s lands inside the fade, where the border matches neither end colour. Another 0.1
        // s makes 0.175 s in all, by which time the fade has to be over.
        AnimClock::advance(0.075);
        const QColor mid = f.borderColor();
        EXPECT_NE(mid, T::line());
        EXPECT_NE(mid, T::fg());
        AnimClock::advance(0.1);
        EXPECT_EQ(f.borderColor(), T::fg());
    }
    f.setSecure(true);
    EXPECT_EQ(f.editor()->echoMode(), QLineEdit::Password);
}

TEST_F(Controls, TextAreaKeepsItsMinimumAndGrows) {
    TTextArea a("Notes", 120);
    // An empty area reports its minimum. With twenty lines the answer must pass 300, so the height
    // follows the text and 120 is only the floor.
    EXPECT_EQ(a.heightForWidth(300), 120);
    QStringList lines;
    for (int i = 0; i < 20; ++i) lines << QString("line %1").arg(i);
    a.setText(lines.join('\n'));
    EXPECT_GT(a.heightForWidth(300), 300);
    EXPECT_EQ(a.borderColor(), T::line());
}

TEST_F(Controls, SwitchCallsItsActionAndMovesOnlyWhenToldOn) {
    QWidget host;
    host.resize(100, 40);
    TSwitch s(false, &host);
    s.move(10, 10);
    host.show();
    click(&s, QPoint(15, 9));  // no action: ignored
    EXPECT_FALSE(s.isOn());
    int calls = 0;
    s.setAction([&] { ++calls; });
    click(&s, QPoint(15, 9));
    EXPECT_EQ(calls, 1);
    // A click reports the wish and leaves the state alone; the owner has to answer with setOn().
    // That is why the knob still stands at -6, its place when off.
    EXPECT_FALSE(s.isOn());
    EXPECT_EQ(s.knobOffset(), -6);
    s.setOn(true);
    // Starts far below the knob's lowest place, so the first sample replaces it.
    qreal peak = -100;
    // 90 steps of 1/120 cover 0.75 s. The steps are half as long as those of settle(), so the top
    // of the overshoot is less likely to fall between two samples.
    for (int i = 0; i < 90; ++i) {
        AnimClock::advance(1 / 120.0);
        peak = qMax(peak, s.knobOffset());
    }
    EXPECT_GT(peak, 6.5);  // slightly past its end …
    EXPECT_LT(peak, 8.5);
    settle();
    EXPECT_EQ(s.knobOffset(), 6);  // … and back
    EXPECT_EQ(s.trackColor(), T::fg());
    EXPECT_EQ(s.knobColor(), T::bg());
    s.setOn(false);
    settle();
    // Off, the track and the knob are told apart by alpha: a faint track at 0.14 and a stronger
    // knob at 0.55.
    EXPECT_NEAR(s.trackColor().alphaF(), 0.14, 0.01);
    EXPECT_NEAR(s.knobColor().alphaF(), 0.55, 0.01);
}

TEST_F(Controls, CodeBoxCopiesThroughTheStore) {
    Store store;
    // Attached before the first copy, so that the toast of that copy is not missed.
    ToastsSeen toasts(store);
    QWidget host;
    host.resize(500, 200);
    // With no second text the box copies what it shows; the box after it shows one text and copies
    // another.
    CodeBox shown(
        "npm i x", std::nullopt, [&store](const QString& s) { store.copy(s); }, &host);
    CodeBox other(
        "shown", QString("copied"), [&store](const QString& s) { store.copy(s); }, &host);
    // The height is read before the host is shown, so a code box must know its height from
    // construction on.
    shown.setGeometry(0, 0, 500, shown.height());
    other.setGeometry(0, 100, 500, other.height());
    host.show();
    EXPECT_GE(shown.height(), 12 + 48);  // the button with its margins
    click(shown.copyButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "npm i x");
    ASSERT_TRUE(toasts.last());
    EXPECT_EQ(toasts.last()->text, L("Copied"));
    // The id is kept because both toasts say the same thing; a new id is what proves the second
    // copy raised a toast of its own.
    const QUuid first = toasts.last()->id;
    click(other.copyButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "copied");
    ASSERT_TRUE(toasts.last());
    EXPECT_NE(toasts.last()->id, first);
    // The button keeps its label after a copy; the feedback is left to the toast.
    EXPECT_EQ(shown.copyButton()->text(), L("copy"));
    // Scrolled to its end, a long line ends 112 pixels from the right edge.
    QStringList many;
    // Twenty one-letter lines make the box tall without making it wide, so the height compared
    // below comes from the number of lines.
    for (int i = 0; i < 20; ++i) many << "x";
    CodeBox tall(many.join('\n'), std::nullopt, [&store](const QString& s) { store.copy(s); });
    EXPECT_GT(tall.height(), shown.height() * 3);
}

TEST_F(Controls, ToastLayerPassesClicksThroughAndReplacesCards) {
    Store store;
    QWidget root;
    root.resize(800, 600);
    // Created before the layer, so it lies under it and is what a click reaches wherever the layer
    // lets clicks through.
    QWidget below(&root);
    below.setGeometry(root.rect());
    ToastLayer layer(&root);
    bindToasts(store, &layer);
    root.show();
    // This point lies where a card will stand later: cards end at 576, 24 above the window's
    // bottom. It is asked about before a toast and again after the last one has left.
    const QPoint bottom(400, 560);
    EXPECT_EQ(root.childAt(bottom), &below);
    store.notify("Saved", std::nullopt, true);
    settle();
    const QRectF card = layer.cardRect();
    EXPECT_EQ(card.width(), 380);
    EXPECT_EQ(card.bottom(), 600 - 24);
    EXPECT_EQ(root.childAt(card.center().toPoint()), layer.hitArea());
    EXPECT_EQ(root.childAt(QPoint(20, 20)), &below);
    store.notify("Saved", QString("twice"), true);  // same text: a new card
    // After 0.1 s the old card is still leaving while the new one enters, so two are counted. Once
    // both movements end, one remains.
    AnimClock::advance(0.1);
    EXPECT_EQ(layer.cardsOnScreen(), 2);
    settle();
    QApplication::processEvents();
    EXPECT_EQ(layer.cardsOnScreen(), 1);
    // The store forgets the toast at once, but the card stays on screen until its leaving
    // animation has run, so the count is read after settle().
    click(layer.hitArea());
    EXPECT_FALSE(store.toast());
    settle();
    QApplication::processEvents();
    EXPECT_EQ(layer.cardsOnScreen(), 0);
    EXPECT_EQ(root.childAt(bottom), &below);
    root.resize(400, 600);
    store.notify("Narrow", std::nullopt, false);
    // The card is 380 wide unless the window less 32 is narrower: 800 leaves 768, so 380 stands,
    // while 400 leaves 368.
    EXPECT_EQ(layer.cardRect().width(), 400 - 32);
}

TEST_F(Controls, AskLayerConfirmsOnReturnAndCancelsOnBackdrop) {
    Store store;
    QWidget root;
    root.resize(800, 600);
    AskLayer layer(&root);
    bindAsks(store, &layer);
    root.show();
    // Written from inside the action, the one place where it can be seen whether the request was
    // already cleared when the action ran.
    bool askGoneWhenRun = false;
    int runs = 0;
    store.confirm("Delete chat?", QString("It goes for good."), "Delete", true, [&] {
        ++runs;
        askGoneWhenRun = !store.ask().has_value();
    });
    settle();
    EXPECT_EQ(layer.cardRect().width(), 420);
    // The flag passed as true to confirm() chooses the danger look; the second request passes
    // false and gets primary.
    EXPECT_EQ(layer.confirmButton()->kind(), BtnKind::danger);
    EXPECT_EQ(layer.cancelButton()->kind(), BtnKind::ghost);
    EXPECT_EQ(layer.cancelButton()->title(), L("Cancel"));
    click(&layer, layer.cardRect().topLeft().toPoint() + QPoint(30, 10));
    EXPECT_TRUE(store.ask());  // the card's empty area does nothing
    // Return goes to the layer itself and not to the confirm button, so confirming does not depend
    // on which button holds the focus.
    key(&layer, Qt::Key_Return, "\r");
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(askGoneWhenRun);
    EXPECT_FALSE(store.ask());
    settle();

    store.confirm("Sign out?", std::nullopt, "Sign out", false, [&] { ++runs; });
    settle();
    EXPECT_EQ(layer.confirmButton()->kind(), BtnKind::primary);
    // (10, 10) is on the backdrop. It drops the request, and the unchanged run count shows that
    // its action was not called.
    click(&layer, QPoint(10, 10));
    EXPECT_FALSE(store.ask());
    EXPECT_EQ(runs, 1);
    settle();
    // The layer hides itself only after its way out has been played, hence the settle() before
    // this check.
    EXPECT_FALSE(layer.isVisible());
    root.resize(400, 600);
    store.confirm("Narrow", std::nullopt, "OK", false, [] {});
    EXPECT_EQ(layer.cardRect().width(), 400 - 32);
}

// A request that replaces the one shown plays the card's entrance again in
// the same place; the backdrop stays as it is.
TEST_F(Controls, AskLayerReplacedRequestEntersAgain) {
    Store store;
    QWidget root;
    root.resize(800, 600);
    AskLayer layer(&root);
    bindAsks(store, &layer);
    root.show();
    store.confirm("First?", std::nullopt, "Yes", false, [] {});
    settle();
    AnimClock::setInstant(false);
    // settle() has moved the clock on by two seconds. Putting it back must not disturb an entrance
    // that is already finished: its progress still reads 1.
    AnimClock::setManualTime(50.0);
    EXPECT_EQ(layer.cardProgress(), 1);
    store.confirm("Second?", std::nullopt, "Yes", false, [] {});
    // Read without advancing the clock, so this is the very start of the second entrance.
    EXPECT_LT(layer.cardProgress(), 0.05);
    EXPECT_EQ(layer.progress(), 1) << "the backdrop does not flash";
    EXPECT_FALSE(layer.confirmButton()->isVisible()) << "drawn into the card while it moves";
    // 0.4 s is enough for the entrance to finish, after which the real buttons take over from
    // their drawn image.
    AnimClock::advance(0.4);
    EXPECT_EQ(layer.cardProgress(), 1);
    EXPECT_TRUE(layer.confirmButton()->isVisible());
    AnimClock::setManualTime(std::nullopt);
    AnimClock::setInstant(true);
}

// A pill with a provider draws that vendor's mark wherever it stands, with
// no page having to install anything first; an unknown id gets the sparkle.
TEST_F(Controls, PillDrawsTheVendorsMark) {
    // Renders the pill without showing a window, over a transparent image. The title is the same
    // in the three shots, so a difference between two of them comes from the mark.
    auto shot = [](const QString& provider) {
        Pill p("GPT", std::nullopt, false, std::nullopt, provider, false, {});
        p.resize(p.sizeHint());
        QImage img(p.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        p.render(&img);
        return img;
    };
    const QImage openai = shot("openai"), xai = shot("xai"), unknown = shot("no-such-vendor");
    // Differing from the unknown id shows that the known one did not fall back to the sparkle;
    // differing from the other vendor shows that the marks are not shared.
    EXPECT_NE(openai, unknown);
    EXPECT_NE(openai, xai);
}

TEST_F(Controls, PillLooksFollowHoverAndActive) {
    Pill p("All", 1234, false, std::nullopt, std::nullopt, false, {});
    EXPECT_EQ(p.countText(), "1234");
    EXPECT_NEAR(p.contentColor().alphaF(), 0.75, 0.01);
    EXPECT_NEAR(p.fillColor().alphaF(), 0.06, 0.01);
    EXPECT_EQ(p.countColor(), T::muted());
    // A count of 0 is still a count and is drawn as "0"; a pill without one gets std::nullopt.
    // Being active swaps the colours: T::bg for the text on a T::fg fill.
    Pill zero("None", 0, true, std::nullopt, std::nullopt, false, {});
    EXPECT_EQ(zero.countText(), "0");
    EXPECT_EQ(zero.contentColor(), T::bg());
    EXPECT_EQ(zero.fillColor(), T::fg());
    EXPECT_NEAR(zero.countColor().alphaF(), 0.55, 0.01);
}

TEST_F(Controls, SegmentSharesTheRowAndWritesTheClickedValue) {
    Seg seg({{1, "One"}, {2, "Two"}, {3, "Three"}}, 1, true);
    seg.resize(300, 32);
    QVariant written;
    seg.onChange([&](const QVariant& v) { written = v; });
    seg.show();
    // Three pills of 96 make 288, which leaves 12 of the 300 pixels for the edges and gaps.
    for (Pill* p : seg.pills()) EXPECT_EQ(p->width(), 96);
    EXPECT_TRUE(seg.pills()[0]->active());
    // Unlike TSwitch, the control moves its own selection on a click as well as reporting the
    // value.
    click(seg.pills()[1]);
    EXPECT_EQ(written, QVariant(2));
    EXPECT_FALSE(seg.pills()[0]->active());
    EXPECT_TRUE(seg.pills()[1]->active());
    seg.setValue(7);  // matches nothing: no pill active
    for (Pill* p : seg.pills()) EXPECT_FALSE(p->active());
}

TEST_F(Controls, CheckMarkColourFollowsItsFlags) {
    // The first flag decides alone when it is true. When it is false, the second chooses between
    // warning and danger.
    EXPECT_EQ(CheckMark(true, true).color(), T::success());
    EXPECT_EQ(CheckMark(false, true).color(), T::warning());
    EXPECT_EQ(CheckMark(false, false).color(), T::danger());
}

TEST_F(Controls, PlainLabelShowsMarkupLiterallyAndFollowsTheTheme) {
    Theme::instance().setStored("dark");
    PlainLabel label("<b>Анна</b>\n<img src=x>", Font::inter(13), T::fg);
    // A QLabel left at its default format would guess that this text is markup and render it;
    // plain text must be set explicitly.
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    // The label was given the colour token T::fg and not a fixed colour, so it can resolve it
    // again when the theme changes below.
    EXPECT_EQ(label.palette().color(QPalette::WindowText), T::fg.resolve(true));
    Theme::instance().setStored("light");
    EXPECT_EQ(label.palette().color(QPalette::WindowText), T::fg.resolve(false));
    Theme::instance().setStored("dark");
}

// The window's scroll bars: slim, no arrows, the thumb as long as the page is
// of the whole, and a press on the track moves the thumb there.
TEST(DesignScrollBars, SlimThumbThatJumpsWhereTheTrackIsPressed) {
    Theme::instance().apply();
    // Fatal on purpose: the measurements below mean nothing under another style.
    ASSERT_TRUE(qobject_cast<ScrollStyle*>(QApplication::style()));
    QScrollArea area;
    auto* content = new QWidget;
    content->setFixedSize(200, 1600);
    area.setWidget(content);
    area.resize(220, 400);
    area.show();
    QCoreApplication::processEvents();
    QScrollBar* bar = area.verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->width(), ScrollStyle::kExtent);
    // QScrollBar::initStyleOption is protected, so the fields the style needs are filled in by
    // hand from the bar.
    QStyleOptionSlider o;
    o.initFrom(bar);
    o.orientation = Qt::Vertical;
    o.minimum = bar->minimum();
    o.maximum = bar->maximum();
    o.sliderPosition = bar->value();
    o.pageStep = bar->pageStep();
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, bar);
    EXPECT_EQ(thumb.top(), 0);
    // Maximum plus page step is the whole content. With about 400 of 1600 pixels in view the thumb
    // takes about a quarter of the bar, roughly 100 pixels. The double keeps the division from
    // cutting off the fraction.
    EXPECT_NEAR(thumb.height(), bar->height() * bar->pageStep() / double(bar->maximum() + bar->pageStep()), 1);
    EXPECT_TRUE(bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarAddLine, bar).isEmpty());
    // Two pixels above the bar's end is on the track, well below the thumb. A bar that moved one
    // page per press would stop short of the maximum.
    RealInput::click(bar, QPoint(5, bar->height() - 2));
    EXPECT_EQ(bar->value(), bar->maximum());
}

// A notice that carries another party's words, however long or however many
// lines, shows a few lines of them cut with an ellipsis, and its card stays
// inside the window.
TEST_F(Controls, ANoticeShowsAFewLinesOfLongWordsInsideTheWindow) {
    Store store;
    QWidget root;
    root.resize(800, 600);
    ToastLayer layer(&root);
    bindToasts(store, &layer);
    root.show();
    const QString sentence = QString::fromUtf8("Сервис отказал в запросе, потому что ");
    QStringList manyLines;
    for (int i = 0; i < 400; ++i) manyLines << QString::fromUtf8("строка %1").arg(i);
    // The sentence has 37 characters, so it is repeated 2702 times for 99,974. The million letters
    // in a row hold no space to break at, and the 400 lines are short but many, so each case
    // strains the layout in its own way.
    const struct {
        const char* name;
        QString title, detail;
    } cases[] = {
        {"words_100k", QString::fromUtf8("Не получилось"), sentence.repeated(100'000 / sentence.size())},
        {"lines_400", QString::fromUtf8("Не получилось"), manyLines.join(QLatin1Char('\n'))},
        {"words_1m", QString::fromUtf8("Не получилось"), QString(1 << 20, QLatin1Char('w'))},
        // The words can be the notice's own text too.
        {"title_100k", sentence.repeated(100'000 / sentence.size()), QString::fromUtf8("Попробуйте ещё раз.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.notify(c.title, c.detail, false);
        settle();
        QApplication::processEvents();
        const QRectF card = layer.cardRect();
        // The card stands near the bottom edge and grows upwards, so one that is too tall would
        // leave through the top. A failure ends the test here, before the texts are examined.
        ASSERT_GE(card.top(), 0);
        EXPECT_LT(card.height(), 200);

        const PaintLogGuard paintLogBack;
        PaintLog::setOn(true);
        // Throws away whatever was logged earlier, so that the list taken after the grab holds
        // that one painting.
        PaintLog::takeTexts();
        const QImage shot = root.grab().toImage();
        const QList<PaintLog::Text> texts = PaintLog::takeTexts();
        PaintLog::setOn(false);
        shot.save(shotPath(QStringLiteral("long_notice_") + QLatin1String(c.name)));
        int seen = 0;
        for (const PaintLog::Text& t : texts) {
            // The grab paints the whole window; only the texts drawn by the toast layer count.
            if (t.widget != &layer) continue;
            ++seen;
            EXPECT_TRUE(card.contains(t.ink)) << t.text.left(40).toStdString();
            // 1000 separates the short words from the long ones: the shortest long text, the 400
            // lines, still has over 4000 characters. A short text must come through uncut even
            // beside a huge one.
            if (t.text.size() < 1000) {
                EXPECT_FALSE(t.cut) << t.text.toStdString();
                continue;
            }
            // The long one: a few lines, the last ending in an ellipsis.
            EXPECT_TRUE(t.cut);
            EXPECT_EQ(t.fit, TextFit::elide);
            // The title and the detail have limits of their own, so the limit is chosen by which
            // of the two this text is.
            EXPECT_LE(t.lines.size(), t.text == c.title ? ToastLayer::kTextLines : ToastLayer::kDetailLines);
            EXPECT_TRUE(t.shown.endsWith(QChar(0x2026))) << t.shown.right(40).toStdString();
        }
        // One title and one detail. A card left over from the case before would be painted too and
        // raise the count.
        EXPECT_EQ(seen, 2);
        // A reader hears the lines the card shows, never the whole words.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&layer);
        ASSERT_TRUE(a);
        const QString heard = a->text(QAccessible::Name);
        // Far below the 100,000 characters and more of the longest cases, so the full text cannot
        // have been passed on.
        EXPECT_LE(heard.size(), 2000);
        EXPECT_TRUE(heard.startsWith(c.title.left(10)));
        EXPECT_TRUE(heard.contains(QChar(0x2026))) << heard.right(40).toStdString();
    }
}
