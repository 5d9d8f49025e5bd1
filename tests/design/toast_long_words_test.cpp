// A notice that carries another party's words, however long or however many
// lines, shows a few lines of them cut with an ellipsis, and its card stays
// inside the window.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTemporaryDir>

#include "design/anim.h"
#include "design/paint_log.h"
#include "design/theme.h"
#include "design/toast_layer.h"
#include "service/paths.h"
#include "state/store.h"
#include "support/shots.h"
#include "window/store_layers.h"

using namespace tavlen;

namespace {

// Runs each test on a hand-driven clock starting at 50.0 and with a temporary folder as the root,
// so a card moves only when the test advances the time.
class LongNotice : public ::testing::Test {
protected:
    void SetUp() override {
        Paths::setRootForTests(dir.path());
        AnimClock::setInstant(false);
        AnimClock::setManualTime(50.0);
        Theme::instance().apply();
    }
    void TearDown() override {
        // Both settings are static and would outlive the fixture; an empty time drops the manual
        // clock that SetUp put in.
        PaintLog::setOn(false);
        AnimClock::setManualTime(std::nullopt);
    }
    // 120 steps of 1/60 s carry the clock 2 seconds on without real waiting; the events are then
    // delivered before anything is measured.
    void landCards() {
        for (int i = 0; i < 120; ++i) AnimClock::advance(1 / 60.0);
        QApplication::processEvents();
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(LongNotice, ShowsAFewLinesOfLongWordsInsideTheWindow) {
    Store store;
    QWidget root;
    root.resize(800, 600);
    ToastLayer layer(&root);
    // This ties the two together: the test only calls notify on the store, and the card is read
    // from the layer.
    bindToasts(store, &layer);
    root.show();
    const QString sentence = QString::fromUtf8("Сервис отказал в запросе, потому что ");
    QStringList manyLines;
    for (int i = 0; i < 400; ++i) manyLines << QString::fromUtf8("строка %1").arg(i);
    // The sentence has 37 characters, so whole-number division gives 2702 repeats, 99,974
    // characters. The run of 'w' has no space to break a line at.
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
        landCards();
        const QRectF card = layer.cardRect();
        ASSERT_GE(card.top(), 0);
        EXPECT_LT(card.height(), 200);

        PaintLog::setOn(true);
        // Throws away what was logged before, so that the next take holds what the grab painted.
        PaintLog::takeTexts();
        const QImage shot = root.grab().toImage();
        const QList<PaintLog::Text> texts = PaintLog::takeTexts();
        PaintLog::setOn(false);
        shot.save(shotPath(QStringLiteral("long_notice_") + QLatin1String(c.name)));
        int seen = 0;
        for (const PaintLog::Text& t : texts) {
            if (t.widget != &layer) continue;
            ++seen;
            EXPECT_TRUE(card.contains(t.ink)) << t.text.left(40).toStdString();
            // Splits the short text from the long one: "Не получилось" has 13 characters, while
            // even the 400 short lines add up to 4289.
            if (t.text.size() < 1000) {
                EXPECT_FALSE(t.cut) << t.text.toStdString();
                continue;
            }
            // The long one: a few lines, the last ending in an ellipsis.
            EXPECT_TRUE(t.cut);
            EXPECT_EQ(t.fit, TextFit::elide);
            EXPECT_LE(t.lines.size(), t.text == c.title ? ToastLayer::kTextLines : ToastLayer::kDetailLines);
            EXPECT_TRUE(t.shown.endsWith(QChar(0x2026))) << t.shown.right(40).toStdString();
        }
        // Title and detail must both have been painted; without this count, a loop that skipped
        // every text would pass.
        EXPECT_EQ(seen, 2);
        // A reader hears the lines the card shows, never the whole words.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&layer);
        ASSERT_TRUE(a);
        const QString heard = a->text(QAccessible::Name);
        // The shortest long text has 4289 characters, so reading any of them whole would break
        // this limit.
        EXPECT_LE(heard.size(), 2000);
        // Only ten characters are compared, because the title itself may be the text that is cut.
        EXPECT_TRUE(heard.startsWith(c.title.left(10)));
        EXPECT_TRUE(heard.contains(QChar(0x2026))) << heard.right(40).toStdString();
    }
}
