// Every painted text the design layer cuts goes through the one cut: whole
// characters, one ellipsis, no space or stop before it, whatever helper
// drew it, and the paint log notes what was drawn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <functional>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/paint_log.h"
#include "design/tabular_text.h"
#include "design/text_block.h"
#include "service/text_cut.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

const QString kEllipsis(QChar(TextCut::kEllipsis));

class Canvas : public QWidget {
public:
    std::function<void(QPainter&)> draw;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        draw(p);
    }
};

QFont labelFont() {
    static bool fonts = (Fonts::registerAll(), true);
    (void)fonts;
    return Font::inter(13);
}

// What the paint log noted of the texts `draw` painted.
QList<PaintLog::Text> painted(const std::function<void(QPainter&)>& draw) {
    Canvas canvas;
    canvas.setFont(labelFont());
    canvas.resize(600, 120);
    canvas.draw = draw;
    const PaintLogGuard paintLogBack;
    PaintLog::setOn(true);
    PaintLog::takeTexts();
    canvas.grab();
    QList<PaintLog::Text> texts = PaintLog::takeTexts();
    PaintLog::setOn(false);
    return texts;
}

qreal advance(const QString& s) {
    return QFontMetricsF(labelFont()).horizontalAdvance(s);
}

int regionalIndicators(const QString& s) {
    int n = 0;
    for (const char32_t c : s.toUcs4()) n += c >= 0x1F1E6 && c <= 0x1F1FF;
    return n;
}

}  // namespace

// Each helper that cuts, given a room where Qt's own cut left a stop or a
// space before the ellipsis or parted a flag.
TEST(DrawnCuts, EveryHelperCutsTheSameWay) {
    const QString stop = QStringLiteral("Итоги. Следующий шаг");
    const QString space = QStringLiteral("Первая модель ответила");
    const QString flag = QString::fromUtf8("Чатааа 😀 🇷🇺 Россия");
    const qreal afterStop = advance(QStringLiteral("Итоги.") + kEllipsis) + 0.25;
    const qreal afterSpace = advance(QStringLiteral("Первая модель ") + kEllipsis) + 0.25;
    const qreal inFlag = advance(QString::fromUtf8("Чатааа 😀 🇷") + kEllipsis) + 0.25;
    const QFont font = labelFont();
    const auto tabularRoom = [&](const QString& s) { return TabularText::width(font, s + kEllipsis) + 0.25; };
    struct Case {
        const char* name;
        std::function<void(QPainter&)> draw;
        QString text;
        QStringList want;  // what may show (a flag drawn as one glyph may fit whole)
    };
    const Case cases[] = {
        {"a line after a stop",
         [&](QPainter& p) { DrawnText::line(p, QRectF(0, 0, afterStop, 20), Qt::AlignLeft, stop, TextFit::elide); },
         stop, {QStringLiteral("Итоги") + kEllipsis}},
        {"a line after a space",
         [&](QPainter& p) { DrawnText::line(p, QRectF(0, 0, afterSpace, 20), Qt::AlignLeft, space, TextFit::elide); },
         space, {QStringLiteral("Первая модель") + kEllipsis}},
        {"a line through a flag",
         [&](QPainter& p) { DrawnText::line(p, QRectF(0, 0, inFlag, 20), Qt::AlignLeft, flag, TextFit::elide); },
         flag, {QString::fromUtf8("Чатааа 😀") + kEllipsis, QString::fromUtf8("Чатааа 😀 🇷🇺") + kEllipsis}},
        {"from a baseline",
         [&](QPainter& p) { DrawnText::at(p, QPointF(0, 20), stop, afterStop, TextFit::elide); },
         stop, {QStringLiteral("Итоги") + kEllipsis}},
        {"its end kept",
         [&](QPainter& p) {
             DrawnText::line(p, QRectF(0, 0, advance(kEllipsis + QStringLiteral(" шаг")) + 0.25, 20), Qt::AlignLeft,
                             stop, TextFit::elide, Qt::ElideLeft);
         },
         stop, {kEllipsis + QStringLiteral("шаг")}},
        {"the last of a few lines",
         [&](QPainter& p) {
             DrawnText::clamped(p, QRectF(0, 0, afterStop, 40), Qt::AlignLeft, QStringLiteral("Да\n") + stop, 2, 20,
                                TextFit::elide);
         },
         QStringLiteral("Да\n") + stop, {QStringLiteral("Да\nИтоги") + kEllipsis}},
        {"a block's one line",
         [&](QPainter& p) {
             TextBlock::paint(p, QRectF(0, 0, afterSpace, 20), space, font, Qt::black, 0, Qt::AlignLeft, true,
                              TextFit::elide);
         },
         space, {QStringLiteral("Первая модель") + kEllipsis}},
        {"a figure",
         [&](QPainter& p) {
             TabularText::draw(p, QPointF(0, 20), font, QStringLiteral("1 250. 300"),  0,
                               tabularRoom(QStringLiteral("1 250.")), TextFit::elide);
         },
         QStringLiteral("1 250. 300"), {QStringLiteral("1 250") + kEllipsis}},
    };
    for (const Case& c : cases) {
        const QList<PaintLog::Text> texts = painted(c.draw);
        ASSERT_EQ(texts.size(), 1) << c.name;
        EXPECT_EQ(texts[0].text, c.text) << c.name;
        EXPECT_TRUE(texts[0].cut) << c.name;
        EXPECT_TRUE(c.want.contains(texts[0].shown)) << c.name << ": " << texts[0].shown.toStdString();
    }
    // A block's line draws what the log notes.
    EXPECT_EQ(TextBlock::lineWidth(space, font, afterSpace), advance(QStringLiteral("Первая модель") + kEllipsis));
    // What a reader is told of a few lines is what they show.
    EXPECT_EQ(DrawnText::clampedText(QStringLiteral("Да\n") + stop, font, afterStop, 2),
              QStringLiteral("Да Итоги") + kEllipsis);
}

// A title of many scripts drawn at every width: what shows is whole
// characters of it, at most as wide as its room, ending in one mark with no
// space or stop before it.
TEST(DrawnCuts, NoWidthPartsACharacter) {
    const QString title = QString::fromUtf8(
        "Чат 🇷🇺🇺🇸 итоги. क्षति กำลัง ｶﾞｲﾄﾞ 👩‍👩‍👧 각 ກຳ, 👍🏽 e\u0301: ؀١٢ конец");
    const QList<qsizetype> places = TextCut::places(title);
    const qreal need = advance(title);
    for (qreal room = 0; room < need + 2; room += 1) {
        const QList<PaintLog::Text> texts = painted([&](QPainter& p) {
            DrawnText::line(p, QRectF(0, 0, room, 20), Qt::AlignLeft, title, TextFit::elide);
        });
        ASSERT_EQ(texts.size(), 1);
        const QString shown = texts[0].shown;
        if (shown == title || shown.isEmpty()) continue;
        ASSERT_TRUE(shown.endsWith(kEllipsis)) << room;
        const QString head = shown.chopped(1);
        EXPECT_TRUE(title.startsWith(head) && places.contains(head.size())) << room << ": " << shown.toStdString();
        EXPECT_EQ(regionalIndicators(head) % 2, 0) << room;
        EXPECT_FALSE(!head.isEmpty() && (head.back().isSpace() || TextCut::endMark(head.back()))) << room;
        EXPECT_LE(advance(shown), room) << room;
    }
}
