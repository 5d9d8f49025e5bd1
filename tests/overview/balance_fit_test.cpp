// The balance card never cuts its figure: a balance too long for the card is
// set smaller until it fits whole beside its unit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "design/paint_log.h"
#include "overview/balance_hero.h"
#include "support/shared_state.h"

using namespace tavlen;

// Paints a BalanceHero without showing it, with the paint log on, and searches the logged texts
// for the full figure. Two balances are each tried at two widths, with the height taken from the
// card itself.
TEST(BalanceFit, TheLargestBalanceIsDrawnWholeInANarrowCard) {
    for (const double balance : {1284500.0, 9007199254740000.0}) {
        for (const int width : {300, 480}) {
            SCOPED_TRACE(QString("%1 at %2").arg(balance).arg(width).toStdString());
            BalanceHero hero(balance, 34.0, {1, 2, 3}, [] {});
            hero.resize(width, hero.heightForWidth(width));
            const PaintLogGuard paintLogBack;
            PaintLog::setOn(true);
            // Empties the log, so that the texts taken after the grab come from this card alone.
            PaintLog::takeTexts();
            hero.grab();
            const QList<PaintLog::Text> texts = PaintLog::takeTexts();
            PaintLog::setOn(false);
            const QString figure = BalanceHero::figure(balance);
            // The whole string must match, so a shortened figure counts as not found.
            const auto drawn = std::find_if(texts.begin(), texts.end(),
                                            [&](const PaintLog::Text& t) { return t.shown == figure; });
            EXPECT_NE(drawn, texts.end()) << "the balance " << qPrintable(figure) << " was not drawn whole";
            // The expectation above does not stop the test, so the iterator is checked before use.
            if (drawn != texts.end()) EXPECT_LE(drawn->ink.right(), width);
        }
    }
}
