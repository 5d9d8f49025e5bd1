// A kept width is the width the text has in the font asked for, whatever was
// measured before: a change of either text or font measures again.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "design/fonts.h"
#include "design/text_width.h"

using namespace tavlen;

TEST(TextWidth, FollowsTheTextAndTheFont) {
    Fonts::registerAll();
    const QFont small = Font::inter(12), large = Font::inter(16), heavy = Font::inter(12, QFont::DemiBold);
    struct Ask {
        const QFont* font;
        QString text;
    };
    const Ask asks[] = {
        {&small, "Sonnet 4.5"},  {&small, "Sonnet 4.5"}, {&small, "Подключить GitHub"}, {&large, "Подключить GitHub"},
        {&heavy, "Подключить GitHub"}, {&heavy, QString()}, {&small, "Sonnet 4.5"},       {&small, "Sonnet 4.5 "},
    };
    const TextWidth width;
    for (const Ask& a : asks)
        EXPECT_DOUBLE_EQ(width.of(*a.font, a.text), QFontMetricsF(*a.font).horizontalAdvance(a.text))
            << a.text.toStdString() << " at " << a.font->pointSizeF() << " pt, weight " << a.font->weight();
}
