// A refusal whose JSON "message" is a megabyte of words, or four hundred
// lines, on every page that shows a failed load's or run's words in a label:
// each shows a few lines of them, the last ending in "…", stays a few lines
// tall, and tells a reader no more than it shows.
#include <QAccessible>
#include <QFontMetricsF>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <functional>

#include "account/history_page.h"
#include "account/merge_page.h"
#include "account/merge_results.h"
#include "design/drawn_text.h"
#include "design/paint_log.h"
#include "design/t_text_area.h"
#include "design/text_block.h"
#include "overview/overview_page.h"
#include "settings/settings_fixture.h"
#include "support/shots.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

const QChar kEllipsis(0x2026);
// More than a reader is ever told of a text shown in a few lines.
constexpr qsizetype kReadMost = 4000;

QByteArray refusal(const QString& words) {
    return QJsonDocument(QJsonObject{{"error", "boom"}, {"message", words}}).toJson(QJsonDocument::Compact);
}

// The shown widget under `root` that holds words longer than any text of
// the program's own, and its whole text.
QWidget* holderOfWords(QWidget* root, QString* whole) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        QString text;
        if (auto* t = dynamic_cast<TextBlock*>(w))
            text = t->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        else if (auto* m = dynamic_cast<MergeResults*>(w); m && !m->results().isEmpty())
            text = m->results().first().text;
        if (text.size() > 3000) {
            *whole = text;
            return w;
        }
    }
    return nullptr;
}

struct Place {
    const char* name;
    Page page;
    // Routes the refusal and does what makes the page meet it.
    std::function<void(ServiceDouble&, const QByteArray& body)> route;
    std::function<void(QWidget* root)> act;
};

class LongRefusals : public SettingsFixture {};

}  // namespace

TEST_F(LongRefusals, EveryPageShowsAFewLinesOfTheWords) {
    const QString sentence = QString::fromUtf8("Сервис отказал в запросе, потому что ");
    QStringList manyLines;
    for (int i = 0; i < 400; ++i) manyLines << QString::fromUtf8("строка %1 из отказа сервиса").arg(i);
    const struct {
        const char* name;
        QString words;
    } refusals[] = {
        {"a megabyte", sentence.repeated((1 << 20) / sentence.size())},
        {"400 lines", manyLines.join(QLatin1Char('\n'))},
    };
    const Place places[] = {
        {"overview", Page::overview,
         [](ServiceDouble& svc, const QByteArray& body) { svc.on("GET", "/api/usage", Answer::json(500, body)); },
         nullptr},
        {"history", Page::history,
         [](ServiceDouble& svc, const QByteArray& body) { svc.on("GET", "/api/history", Answer::json(500, body)); },
         nullptr},
        {"merge", Page::merge,
         [](ServiceDouble& svc, const QByteArray& body) { svc.on("POST", "/api/redeem", Answer::json(500, body)); },
         [this](QWidget* root) {
             MergePage* page = nullptr;
             for (MergePage* p : root->findChildren<MergePage*>())
                 if (p->isVisible()) page = p;
             ASSERT_TRUE(page);
             click(page->area()->editor());
             typeText(page->area()->editor(), QStringLiteral("tv_live_AAAAaaaa1111"));
             pump();
             click(page->mergeButton());
         }},
    };
    for (const Place& place : places) {
        for (const auto& r : refusals) {
            SCOPED_TRACE(std::string(place.name) + ", " + r.name);
            root.reset();
            svc.clearRoutes();
            routeAll();
            svc.on("GET", "/api/usage", Answer::json(200, QByteArray(R"({"by_day":[],"heat":[]})")));
            svc.on("GET", "/api/history", Answer::json(200, QByteArray(R"({"items":[],"total":0})")));
            place.route(svc, refusal(r.words));
            open(1180, QString(), 900);
            store->go(place.page);
            pump();
            if (place.act) place.act(root.get());
            QWidget* holder = nullptr;
            QString whole;
            ASSERT_TRUE(wait([&] { return (holder = holderOfWords(root.get(), &whole)) != nullptr; }, 20000));
            pump();
            EXPECT_TRUE(whole.contains(r.words.left(200))) << whole.left(80).toStdString();

            // A few lines tall: no more than the lines allowed, with room
            // for a row's padding.
            const qreal line = QFontMetricsF(holder->font()).height();
            const PaintLogGuard paintLogBack;
            PaintLog::setOn(true);
            PaintLog::takeTexts();
            holder->grab();
            const QList<PaintLog::Text> texts = PaintLog::takeTexts();
            PaintLog::setOn(false);
            root->grab().save(shotPath(QStringLiteral("long_refusal_%1_%2")
                                           .arg(QLatin1String(place.name), QString::fromLatin1(r.name).replace(' ', '_'))));
            const auto it = std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.text == whole; });
            ASSERT_NE(it, texts.end());
            EXPECT_TRUE(it->cut);
            EXPECT_EQ(it->fit, TextFit::elide);
            EXPECT_LE(it->lines.size(), DrawnText::kWordsLines);
            EXPECT_TRUE(it->shown.endsWith(kEllipsis)) << it->shown.right(40).toStdString();
            EXPECT_LE(it->box.height(), DrawnText::kWordsLines * 24);
            EXPECT_LE(holder->height(), DrawnText::kWordsLines * std::max<qreal>(line, 24) + 2 * 24);

            // A reader hears the lines shown, never the whole words.
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(holder);
            ASSERT_TRUE(a);
            const QString name = a->text(QAccessible::Name), about = a->text(QAccessible::Description);
            EXPECT_LE(name.size(), kReadMost);
            EXPECT_LE(about.size(), kReadMost);
            EXPECT_TRUE(name.endsWith(kEllipsis) || about.endsWith(kEllipsis))
                << name.right(40).toStdString() << " / " << about.right(40).toStdString();
        }
    }
}
