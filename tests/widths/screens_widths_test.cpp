// Screens between the design widths as a user meets them, the side panel
// open where the window opens it: choices, chips, multipliers, tables and
// summaries keep their whole texts, by a fresh start at the width and by a
// live resize to it.
#include <QScrollBar>
#include <algorithm>
#include <set>

#include "account/model_grid.h"
#include "account/models_page.h"
#include "agent/repo_chip.h"
#include "chat/clip_button.h"
#include "chat/composer.h"
#include "chat/mode_chip.h"
#include "chat/model_chip.h"
#include "chat/send_button.h"
#include "connect/connect_page.h"
#include "connect/connect_stepper.h"
#include "connect/connect_tool_step.h"
#include "connect/pick_card.h"
#include "design/auto_grid.h"
#include "design/fonts.h"
#include "design/pill.h"
#include "design/pill_row.h"
#include "design/request_table.h"
#include "design/shell_button.h"
#include "design/text_block.h"
#include "extensions/status_dot.h"
#include "overview/chart_tip.h"
#include "overview/model_bars.h"
#include "overview/stacked_bars.h"
#include "settings/providers_section.h"
#include "shell/side_panel.h"
#include "shell/top_bar.h"
#include "support/real_input.h"
#include "widths_fixture.h"

namespace {

const DemoEnv kProviders{{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "settings"}, {"TAVLEN_SUB", "providers"}};
const DemoEnv kChat{{"TAVLEN_DEMO", "1"}};
const DemoEnv kAgentRun{{"TAVLEN_DEMO", "1"}, {"TAVLEN_AGENT", "run"}};
const DemoEnv kModels{{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "models"}};
const DemoEnv kOverview{{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "overview"}};
const DemoEnv kConnect{{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "connect"}};
const DemoEnv kConnectSetup{{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "connect"}, {"TAVLEN_SUB", "setup"}};
const DemoEnv kConnectors{{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "extensions"}, {"TAVLEN_SUB", "connectors"}};

class ScreensWidths : public WidthsFixture {
protected:
    // Runs `check` at each width, first in a window started there, then in
    // one started at 1180 and dragged through the widths.
    void atWidths(const DemoEnv& env, std::initializer_list<int> widths, const std::function<void(int)>& check,
                  bool panel = true) {
        for (int width : widths) {
            SCOPED_TRACE(QString("fresh at %1").arg(width).toStdString());
            open(env, width, panel);
            check(width);
        }
        open(env, 1180, panel);
        for (int width : widths) {
            SCOPED_TRACE(QString("resized to %1").arg(width).toStdString());
            resizeTo(width);
            check(width);
        }
    }
};

TEST_F(ScreensWidths, TheProviderFormsChoicesKeepTheirWholeTitles) {
    atWidths(kProviders, {1024, 900, 768, 600}, [&](int width) {
        auto* section = shown<ProvidersSection>();
        ASSERT_TRUE(section);
        int pills = 0;
        for (Pill* pill : section->findChildren<Pill*>()) {
            if (!pill->isVisibleTo(win.get())) continue;
            ++pills;
            EXPECT_GE(pill->width(), pill->sizeHint().width()) << qPrintable(pill->title()) << " at " << width;
            EXPECT_TRUE(section->rect().contains(QRect(pill->mapTo(section, QPoint()), pill->size())))
                << qPrintable(pill->title());
        }
        EXPECT_GE(pills, 6);
        const auto texts = SeenTexts::paintedIn(win.get(), section);
        for (const char* title : {"Совместимый с OpenAI", "Совместимый с Anthropic"})
            EXPECT_EQ(SeenTexts::named(texts, QString::fromUtf8(title)).size(), 1) << title;
        for (const SeenTexts::Seen& s : texts)
            if (qobject_cast<Pill*>(s.widget)) EXPECT_EQ(s.shown, s.text) << width;
        if (width == 1024) shot("widths-providers-1024");
    });
}

// The toolbar's one row keeps the model's whole name in a wide window; the
// repository chip, which gives way first, keeps a readable caption.
TEST_F(ScreensWidths, TheComposersModelChipKeepsItsWholeNameAndTheRepositoryAReadableCaption) {
    for (const DemoEnv& env : {kChat, kAgentRun}) {
        atWidths(env, {1024, 900, 768}, [&](int width) {
            auto* model = shown<ModelChip>();
            ASSERT_TRUE(model);
            EXPECT_GE(model->width(), model->sizeHint().width()) << "the model chip at " << width;
            if (auto* repo = shown<RepoChip>()) {
                EXPECT_EQ(repo->parentWidget(), model->parentWidget()) << "one row at " << width;
                EXPECT_GE(repo->width(), std::min(repo->sizeHint().width(),
                                                  repo->minimumSizeHint().width() + Composer::kReadableCaption))
                    << "the repository chip at " << width;
            }
            auto* mode = shown<ModeChip>();
            ASSERT_TRUE(mode);
            EXPECT_GE(mode->width(), mode->sizeHint().width());
            if (width == 768) shot(QString("widths-composer-%1-768").arg(env.size()));
        });
    }
}

// With a model of a long name the composer's toolbar stays one row at every
// width from 400 to 1180: the attach button, the repository chip, the model
// chip, the mode chip and the send button side by side in it, and the name,
// where it is cut, cut once with the ellipsis.
TEST_F(ScreensWidths, TheComposersToolbarStaysOneRowWithALongModelName) {
    const QString name = QStringLiteral("qwen/qwen3-coder-480b-a35b-instruct-turbo-long-context");
    const auto check = [&](int width) {
        store->setModel(name);
        loaded();
        auto* model = shown<ModelChip>();
        ASSERT_TRUE(model);
        QWidget* bar = model->parentWidget();
        QList<QWidget*> row;
        for (QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisibleTo(win.get()) && (dynamic_cast<ClipButton*>(w) || dynamic_cast<RepoChip*>(w) ||
                                              dynamic_cast<ModelChip*>(w) || dynamic_cast<ModeChip*>(w) ||
                                              dynamic_cast<SendButton*>(w)))
                row << w;
        for (QWidget* w : {static_cast<QWidget*>(model), static_cast<QWidget*>(shown<ModeChip>())})
            EXPECT_TRUE(row.contains(w)) << width;
        if (auto* repo = shown<RepoChip>()) EXPECT_EQ(repo->parentWidget(), bar) << "the repository chip at " << width;
        EXPECT_GE(row.size(), 4) << width;
        std::sort(row.begin(), row.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        for (int i = 0; i < row.size(); ++i) {
            QWidget* w = row[i];
            EXPECT_TRUE(bar->rect().contains(w->geometry())) << w->metaObject()->className() << " at " << width;
            EXPECT_NEAR(w->geometry().center().y(), bar->rect().center().y(), 2)
                << w->metaObject()->className() << " at " << width;
            if (i > 0) EXPECT_GT(w->x(), row[i - 1]->geometry().right()) << w->metaObject()->className() << " at " << width;
        }
        bool named = false;
        for (const SeenTexts::Seen& t : SeenTexts::paintedIn(win.get(), model)) {
            if (t.text != name) continue;
            named = true;
            if (t.shown != t.text) {
                EXPECT_TRUE(t.shown.endsWith(QChar(0x2026))) << t.shown.toStdString();
                EXPECT_EQ(t.shown.count(QChar(0x2026)), 1) << t.shown.toStdString();
                EXPECT_TRUE(name.startsWith(t.shown.chopped(1))) << t.shown.toStdString();
            }
        }
        EXPECT_TRUE(named) << width;
        if (width == 400 || width == 768) shot(QString("widths-composer-long-model-%1").arg(width));
    };
    const std::initializer_list<int> widths{400, 480, 560, 639, 640, 700, 767, 768, 900, 1024, 1180};
    for (const DemoEnv& env : {kChat, kAgentRun}) {
        for (int width : widths) {
            SCOPED_TRACE(QString("fresh at %1").arg(width).toStdString());
            open(env, width);
            check(width);
        }
        open(env, 1180);
        for (int width : widths) {
            SCOPED_TRACE(QString("resized to %1").arg(width).toStdString());
            resizeTo(width);
            check(width);
        }
    }
}

TEST_F(ScreensWidths, AModelCardShowsEveryMultiplier) {
    atWidths(kModels, {1024, 900, 768, 700}, [&](int width) {
        auto* grid = shown<ModelGrid>();
        ASSERT_TRUE(grid);
        ASSERT_GT(grid->count(), 0);
        const auto texts = SeenTexts::paintedIn(win.get(), grid);
        int mults = 0;
        for (int i = 0; i < grid->count(); ++i) {
            const QRectF tile = grid->tileRect(i).translated(grid->mapTo(win.get(), QPoint()));
            for (const ModelTile::Mult& m : grid->tile(i).mults) {
                ++mults;
                bool drawn = false;
                for (const SeenTexts::Seen& s : SeenTexts::named(texts, m.text))
                    drawn = drawn || (tile.contains(s.ink.center()) && s.ink.right() <= tile.right() - 1);
                EXPECT_TRUE(drawn) << qPrintable(m.text) << " of card " << i << " at " << width;
            }
        }
        EXPECT_GT(mults, 0);
        if (width == 768) shot("widths-models-768");
    });
}

TEST_F(ScreensWidths, TheOverviewsTablesFitTheirCards) {
    atWidths(kOverview, {1180, 900, 768, 600}, [&](int width) {
        std::vector<QWidget*> tables;
        if (auto* t = shown<RequestTable>()) tables.push_back(t);
        if (auto* t = shown<ByModelTable>()) tables.push_back(t);
        ASSERT_EQ(tables.size(), 2u);
        for (QWidget* table : tables) {
            // Nothing of it hides in a frame that scrolls sideways.
            EXPECT_TRUE(table->findChildren<QAbstractScrollArea*>().isEmpty());
            const QRectF box(table->mapTo(win.get(), QPoint()), table->size());
            const auto texts = SeenTexts::paintedIn(win.get(), table);
            EXPECT_FALSE(texts.isEmpty());
            for (const SeenTexts::Seen& s : texts)
                EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(s.ink))
                    << qPrintable(s.shown) << " lies outside its table at " << width;
            for (const QString& f : SeenTexts::faults(texts)) ADD_FAILURE() << width << ": " << qPrintable(f);
        }
        if (width == 768) shot("widths-overview-768");
    });
}

TEST_F(ScreensWidths, APassedStepsSummaryIsShownWholeOrNotAtAll) {
    atWidths(kConnectSetup, {1180, 1024, 900}, [&](int width) {
        auto* page = shown<ConnectPage>();
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->summary(ConnectStep::tool).has_value());
        const auto texts = SeenTexts::paintedIn(win.get(), page->stepper());
        for (const SeenTexts::Seen& s : texts) EXPECT_EQ(s.shown, s.text) << "at " << width;
    });
}

TEST_F(ScreensWidths, AConnectorsStatusKeepsItsCountWithItsWord) {
    atWidths(kConnectors, {1180, 1024, 900, 768}, [&](int width) {
        int counted = 0;
        for (QWidget* w : win->findChildren<QWidget*>()) {
            // By dynamic_cast: the status declares no meta-object of its own.
            auto* dot = dynamic_cast<StatusDot*>(w);
            if (!dot || !dot->isVisibleTo(win.get()) || !dot->text().contains(QString::fromUtf8("инструментов")))
                continue;
            ++counted;
            // The status wraps at its plain spaces: the last line it makes
            // holds more than the count.
            const QString text = dot->text();
            const QFontMetricsF fm(Font::inter(StatusDot::kFont, QFont::Medium));
            const qreal room = std::max<qreal>(1, dot->width() - StatusDot::kDot - StatusDot::kGap);
            QString line;
            for (const QString& word : text.split(QLatin1Char(' '))) {
                const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
                line = line.isEmpty() || fm.horizontalAdvance(longer) <= room ? longer : word;
            }
            bool digitsOnly = !line.isEmpty();
            for (QChar c : line) digitsOnly = digitsOnly && c.isDigit();
            EXPECT_FALSE(digitsOnly) << qPrintable(text) << " at " << width << " in " << room;
        }
        EXPECT_GT(counted, 0);
    });
}

TEST_F(ScreensWidths, TheToolGroupsStandInOneSetOfColumns) {
    atWidths(kConnect, {1180, 1024, 900, 768, 700}, [&](int width) {
        auto* step = shown<ConnectToolStep>();
        ASSERT_TRUE(step);
        std::set<int> widths;
        for (PickCard* card : step->cards())
            if (card->isVisibleTo(win.get())) widths.insert(card->width());
        // One set of columns: the cards are as wide as each other, but for
        // the pixel a column's edges may round to.
        ASSERT_FALSE(widths.empty());
        EXPECT_LE(*widths.rbegin() - *widths.begin(), 1) << "card widths at " << width;
    });
}

TEST_F(ScreensWidths, TheModelsPageLeavesNoBandUnderItsFilters) {
    open(kModels, 900);
    resizeTo(600);
    auto* row = shown<PillRow>();
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->scrolls());
    EXPECT_LE(row->height(), int(Pill::kHeight) + 2);
    open(kModels, 600);
    auto* fresh = shown<PillRow>();
    ASSERT_TRUE(fresh);
    EXPECT_LE(fresh->height(), int(Pill::kHeight) + 2);
}

TEST_F(ScreensWidths, AChartsTooltipGoesWhenAScrollCarriesTheChartAway) {
    open(kOverview, 1180, true, 700);
    auto* chart = shown<StackedBars>();
    ASSERT_TRUE(chart);
    ASSERT_FALSE(chart->empty());
    QScrollArea* page = nullptr;
    for (QWidget* a = chart->parentWidget(); a && !page; a = a->parentWidget()) page = qobject_cast<QScrollArea*>(a);
    ASSERT_TRUE(page);
    page->ensureWidgetVisible(chart, 0, 0);
    settle();
    ASSERT_GT(page->verticalScrollBar()->maximum(), page->verticalScrollBar()->value());
    QWindow* window = RealInput::windowOf(chart);
    const QPoint at = chart->mapTo(win.get(), QPoint(chart->width() - 20, chart->height() / 2));
    QTest::mouseMove(window, at);
    settle();
    TipLayer* tips = TipLayer::of(chart);
    ASSERT_TRUE(tips && tips->showing());
    const int before = page->verticalScrollBar()->value();
    // The page scrolls on (as a wheel turned over it scrolls it), the
    // pointer resting where it was.
    page->verticalScrollBar()->setValue(before + 200);
    ASSERT_TRUE(settleUntil([&] { return page->verticalScrollBar()->value() != before; }, 10000));
    EXPECT_FALSE(tips->showing());
}

}  // namespace

namespace {

// The panel's own button, found by its name as a reader finds it.
ShellButton* panelToggle(QWidget* root, const char* name) {
    for (ShellButton* b : root->findChildren<ShellButton*>())
        if (b->isVisibleTo(root) && b->accessibleName() == QString::fromUtf8(name)) return b;
    return nullptr;
}

// Collapsing the side panel hands its room to the page at once, with motion
// turned off as in every test: the top bar and the page start at the rail's
// edge, and the connect stepper, which at 768 beside the rail has more room
// than at 900 beside the open panel, names every step as it does there.
TEST_F(ScreensWidths, ACollapsedPanelGivesItsRoomToThePage) {
    open(kConnectSetup, 900, true);
    auto* page = shown<ConnectPage>();
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->stepper()->compact());
    const int named = page->stepper()->width();
    for (int width : {1180, 768}) {
        SCOPED_TRACE(QString("at %1").arg(width).toStdString());
        open(kConnectSetup, width, true);
        ShellButton* hide = panelToggle(win.get(), "Скрыть меню");
        ASSERT_TRUE(hide);
        RealInput::click(hide);
        loaded();
        ASSERT_FALSE(store->sidebarOpen());
        ASSERT_TRUE(panelToggle(win.get(), "Показать меню"));
        auto* panel = shown<SidePanel>();
        auto* bar = shown<TopBar>();
        ASSERT_TRUE(panel && bar);
        const int rail = int(SidePanel::kRail);
        EXPECT_EQ(panel->width(), rail);
        EXPECT_EQ(bar->mapTo(win.get(), QPoint()).x(), rail);
        EXPECT_EQ(bar->width(), width - rail);
        page = shown<ConnectPage>();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->mapTo(win.get(), QPoint()).x(), rail);
        if (width == 768) {
            EXPECT_GE(page->stepper()->width(), named);
            EXPECT_FALSE(page->stepper()->compact());
        }
    }
}

}  // namespace

namespace {

// A step's explanation keeps its own width in a page wider than it: all
// of its lines are shown, as in a narrower page.
TEST_F(ScreensWidths, AStepsExplanationShowsEveryLineInAWidePage) {
    for (int width : {1180, 1400}) {
        open(kConnectSetup, width, width == 1400);
        auto* page = shown<ConnectPage>();
        ASSERT_TRUE(page);
        const auto texts = SeenTexts::paintedIn(win.get(), page);
        const bool explained = std::any_of(texts.begin(), texts.end(), [](const SeenTexts::Seen& s) {
            return s.text.startsWith(QString::fromUtf8("Собственный агент Tavlen"));
        });
        ASSERT_TRUE(explained);
        for (const QString& f : SeenTexts::faults(texts)) ADD_FAILURE() << width << ": " << qPrintable(f);
    }
}

}  // namespace
