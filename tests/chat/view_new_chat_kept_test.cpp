// What rests over the new-chat screen's dot field (the starter chips, the
// title, the import link) repaints from a kept picture of its look: a frame
// of the field repaints small parts of them without drawing their glass
// again and shows what a whole paint shows, and the picture follows every
// state the look has (hover, focus, theme, width).
#include <QScreen>
#include <QTest>

#include "chat/new_chat_screen.h"
#include "chat/starter_chip.h"
#include "design/kept_look.h"
#include "design/paint_log.h"
#include "new_chat_fixture.h"
#include "support/real_input.h"
#include "support/shared_state.h"
#include "support/window_shows.h"

using namespace tavlen;

namespace {

// How far a look laid from its picture may stray from the look drawn
// directly: the glass's faint layers are rounded to whole levels in the
// picture, then once more where it is laid. A stale look strays by tens.
constexpr int kRounding = 3;

// The largest difference of one colour channel between two pictures of one size.
int worstChannel(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    if (x.size() != y.size()) return 256;
    int worst = 0;
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

// The clock moved by hand for one test, and let go however it ends.
struct HandClock {
    explicit HandClock(double t) {
        AnimClock::setInstant(false);
        AnimClock::setManualTime(t);
    }
    ~HandClock() {
        AnimClock::setManualTime(std::nullopt);
        AnimClock::setInstant(true);
    }
};

// Records the paint events a few widgets are sent.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const QList<QWidget*>& widgets) {
        for (QWidget* w : widgets) w->installEventFilter(this);
    }
    // How many of them asked for less than the whole widget.
    int partial(QWidget* w) const { return partial_.value(w); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            auto* w = static_cast<QWidget*>(o);
            if (static_cast<QPaintEvent*>(e)->region() != QRegion(w->rect())) ++partial_[w];
        }
        return false;
    }

private:
    QHash<QWidget*, int> partial_;
};

}  // namespace

class NewChatKeptTest : public NewChatFixture {
protected:
    // The widgets that rest over the field: the chips, the title, the link.
    static QList<QWidget*> resting(QWidget& root) {
        NewChatScreen* s = screen(root);
        QList<QWidget*> parts;
        if (!s) return parts;
        for (StarterChip* chip : s->chips()) parts << chip;
        parts << s->titleView() << s->importLink();
        return parts;
    }
    // The pointer moved to `at` in `w`, in two steps as a pointer moves: the
    // first brings the window's enter, the second the widget's.
    static void pointAt(QWidget& w, QPoint at) {
        QWindow* handle = RealInput::windowOf(&w);
        QTest::mouseMove(handle, at + QPoint(1, 0));
        settle();
        QTest::mouseMove(handle, at);
        settle();
    }
    static QImage shown(QWidget& root) { return windowShows(root); }
};

// The field moves for many frames: each resting widget is repainted for
// small parts of it and its picture is never drawn again; what the window
// shows over it is, pixel for pixel, what painting each whole shows, and
// within rounding what drawing each directly shows.
TEST_F(NewChatKeptTest, RestingPartsRepaintFromTheirKeptLook) {
    startDemo();
    store->newChat();
    HandClock clock(700.0);
    auto frames = [](int n) {
        for (int i = 0; i < n; ++i) {
            AnimClock::advance(DotField::kMinInterval);
            settle();
        }
    };
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        auto root = window(1180);
        frames(90);  // the entrance is over
        const QList<QWidget*> parts = resting(*root);
        ASSERT_EQ(parts.size(), 5);
        PaintWatch watch(parts);
        const qint64 draws = KeptLook::drawCount();
        // Until each has been repainted for parts of it a few times.
        auto fewest = [&] {
            int n = std::numeric_limits<int>::max();
            for (QWidget* w : parts) n = std::min(n, watch.partial(w));
            return n;
        };
        for (int frame = 0; frame < 900 && fewest() < 3; ++frame) frames(1);
        EXPECT_GE(fewest(), 3) << theme;
        // And for small parts strewn over the whole of each, wherever the
        // wave's dots lie under it.
        for (QWidget* w : parts) {
            for (int y = 0; y < w->height(); y += 5)
                for (int x = (y / 5) % 3; x < w->width(); x += 7) w->update(QRect(x, y, 3, 3));
            settle();
        }
        EXPECT_EQ(KeptLook::drawCount(), draws) << theme << ": a look was drawn again for a part of it";
        const QImage partly = shown(*root);
        // Each painted whole over the field's same frame: from its picture,
        // then with the paint log on, which draws every look directly.
        auto paintedWhole = [&] {
            for (QWidget* w : parts) w->update();
            settle();
            return shown(*root);
        };
        const QImage whole = paintedWhole();
        const PaintLogGuard paintLogBack;
        PaintLog::setOn(true);
        const QImage direct = paintedWhole();
        PaintLog::setOn(false);
        PaintLog::takeTexts();
        PaintLog::takeMarks();
        PaintLog::takeBoxes();
        PaintLog::takeDrops();
        EXPECT_GE(KeptLook::drawCount(), draws + parts.size()) << theme;
        for (QWidget* w : parts) {
            const QRect r(w->mapTo(root.get(), QPoint()), w->size());
            EXPECT_EQ(worstChannel(partly.copy(r), whole.copy(r)), 0) << theme << " " << w->metaObject()->className();
            EXPECT_LE(worstChannel(partly.copy(r), direct.copy(r)), kRounding) << theme << " " << w->metaObject()->className();
        }
    }
}

// The picture follows the look: the pointer over a chip and off it, the
// focus brought by the keyboard, the theme, the width across the narrow
// breakpoint and back; after each the window shows what a window opened
// afresh in that state draws.
TEST_F(NewChatKeptTest, TheKeptLookFollowsEveryState) {
    const struct {
        const char* name;
        const char* theme;
        int width;
        int hover;  // the chip under the pointer, -1 for none
        int focus;  // the chip the keyboard brought the focus to, -1 for none
    } states[] = {
        {"hovered", "dark", 1180, 0, -1},      {"left", "dark", 1180, -1, -1},
        {"focused", "dark", 1180, -1, 1},      {"light", "light", 1180, -1, 1},
        {"narrow", "light", 600, 1, 1},        {"wide again", "light", 1180, 2, 1},
        {"dark again", "dark", 1180, -1, 1},
    };
    startDemo();
    store->newChat();
    setTheme("dark");
    auto root = window(1180);
    for (const auto& state : states) {
        // Brings `w` to this state through the window, as a user would, and
        // returns what its resting parts show then.
        auto reach = [&](AppRoot& w, bool direct) {
            QList<QImage> shots;
            QApplication::setActiveWindow(&w);
            if (w.width() != state.width) w.resize(state.width, 860);
            settle();
            NewChatScreen* s = screen(w);
            if (!s) return shots;
            const QList<StarterChip*> chips = s->chips();
            const QPoint off = s->mapTo(&w, QPoint(s->width() - 4, s->height() - 4));
            pointAt(w, state.hover < 0 ? off : chips[state.hover]->mapTo(&w, chips[state.hover]->rect().center()));
            for (int i = 0; i < 80 && state.focus >= 0 && !chips[state.focus]->hasFocus(); ++i)
                RealInput::key(&w, Qt::Key_Tab);
            settle();
            for (int i = 0; i < chips.size(); ++i) {
                EXPECT_EQ(chips[i]->underMouse(), i == state.hover) << state.name << " chip " << i;
                EXPECT_EQ(chips[i]->focusRingShown(), i == state.focus) << state.name << " chip " << i;
            }
            PaintLog::setOn(direct);
            for (QWidget* part : resting(w)) shots << part->grab().toImage();
            PaintLog::setOn(false);
            PaintLog::takeTexts();
            // Off every part before another window takes the pointer.
            pointAt(w, off);
            return shots;
        };
        if (qEnvironmentVariable("TAVLEN_THEME") != state.theme) setTheme(state.theme);
        const QList<QImage> seen = reach(*root, false);
        // The fresh window's parts drawn directly: no picture of theirs, stale
        // in the same way, can stand in for the look.
        auto fresh = window(state.width);
        const QList<QImage> want = reach(*fresh, true);
        ASSERT_EQ(seen.size(), 5) << state.name;
        ASSERT_EQ(want.size(), seen.size()) << state.name;
        for (qsizetype i = 0; i < seen.size(); ++i)
            EXPECT_LE(worstChannel(seen[i], want[i]), kRounding) << state.name << " part " << i;
    }
}
