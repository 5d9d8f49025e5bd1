// The daily chart's axis labels stand whole between the card's edge and the
// plot, however large the figures grow.
#include <QJsonArray>
#include <QJsonObject>

#include "overview/stacked_bars.h"
#include "overview_fixture.h"
#include "support/seen_texts.h"

namespace {

// The demo's usage with every figure of its days multiplied by `factor`.
Answer scaledUsage(const QByteArray& path, double factor) {
    // The request's own path is handed to the demo, so the report covers the period the page asked
    // for.
    QJsonObject report = DemoAPI::answer(QString::fromUtf8(path), "GET").toObject();
    // Both lists take the same factor, so each day's figures and their split by model stay in
    // proportion.
    for (const char* list : {"by_day", "by_day_model"}) {
        QJsonArray rows = report[list].toArray();
        for (QJsonValueRef row : rows) {
            QJsonObject o = row.toObject();
            for (const char* key : {"tokens", "spent", "requests"})
                if (o.contains(key)) o[key] = o[key].toDouble() * factor;
            // toObject gave a copy, so the change must be written back through the reference into
            // the array, and the array then back into the report.
            row = o;
        }
        report[list] = rows;
    }
    return Answer::json(200, QJsonDocument(report).toJson(QJsonDocument::Compact));
}

class AxisLabels : public OverviewFixture {};

TEST_F(AxisLabels, StayBetweenTheCardsEdgeAndThePlot) {
    open(1180);
    auto visibleChart = [&]() -> StackedBars* {
        // By dynamic_cast: the chart declares no meta-object of its own.
        for (QWidget* w : window->findChildren<QWidget*>())
            if (auto* c = dynamic_cast<StackedBars*>(w); c && c->isVisible() && !c->empty()) return c;
        return nullptr;
    };
    auto* chart = visibleChart();
    ASSERT_TRUE(chart);
    // The tallest day of the unscaled demo. Dividing a wanted top by it gives the factor: were it
    // 2e6, a top of 1e12 would need 5e5.
    double base = 0;
    for (double t : chart->totals()) base = std::max(base, t);
    ASSERT_GT(base, 0);
    for (double top : {1e6, 1e12, 4.5e13, 9e15}) {
        const double factor = top / base;
        // The answer is replaced before the page is opened again. The factor is captured by value
        // because the handler is kept beyond this statement.
        svc.on("GET", "/api/usage", [factor](const RecordedRequest& r) { return scaledUsage(r.path, factor); });
        open(1180);
        // open() builds a new window and drops the old one, so the earlier chart pointer is dead
        // and must be looked up again.
        chart = visibleChart();
        ASSERT_TRUE(chart);
        const auto texts = SeenTexts::paintedIn(window.get(), chart);
        const QPointF origin = chart->mapTo(window.get(), QPoint());
        int labels = 0;
        for (const SeenTexts::Seen& s : texts) {
            const QRectF ink = s.ink.translated(-origin);
            // A text counts as an axis label by where it starts. One that starts left of the plot
            // but runs into it is still counted, and the right edge check below catches it.
            if (s.widget != chart || ink.left() >= chart->plotLeft()) continue;
            ++labels;
            EXPECT_GE(ink.left(), 0) << qPrintable(s.shown) << " at a top of " << top;
            EXPECT_LE(ink.right(), chart->plotLeft()) << qPrintable(s.shown) << " at a top of " << top;
        }
        EXPECT_EQ(labels, 3) << "at a top of " << top;
    }
}

}  // namespace
