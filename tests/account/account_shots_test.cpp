// Every account page from 1180 down to 400 pixels wide in both themes:
// nothing sticks out of its parent, and each state is rendered to a PNG.
#include "account/faq_page.h"
#include "account/history_page.h"
#include "account/merge_page.h"
#include "account/models_page.h"
#include "account_fixture.h"
#include "support/real_input.h"

#include <QScrollBar>
#include <QTest>

using namespace tavlen;

namespace {
// 640 and 600 lie on either side of the width under which the answers page drops its topic tags,
// so both layouts get checked.
const int kWidths[] = {1180, 900, 768, 700, 640, 600, 400};
const char* kThemes[] = {"dark", "light"};
}  // namespace

class AccountShotsTest : public AccountFixture {
protected:
    // Builds a new window and page for each of the 14 pairs of theme and width. `make` may use the
    // window it is given, for instance its menus, and the page becomes a child of that window and
    // dies with it. `ready` is polled until it returns true, so it may also drive the page into
    // the wanted state, but it must bear being called many times.
    template <class Make, class Ready>
    void sweep(const QString& name, Make make, Ready ready) {
        for (const char* theme : kThemes) {
            setTheme(theme);
            for (int width : kWidths) {
                Window w(width, 780);
                QWidget* page = w.hold(make(w));
                // A failed ASSERT returns from sweep alone, not from the test that called it: the
                // remaining sizes are skipped, yet a second sweep in the same test still runs.
                ASSERT_TRUE(wait([&] { return ready(page); })) << name.toStdString() << " " << width;
                pump();
                // Measured before the page is scrolled. The check is an EXPECT, so a page that
                // overflows is still rendered and the picture shows what stuck out.
                const QStringList out = overflowing(&w.root);
                EXPECT_TRUE(out.isEmpty()) << name.toStdString() << " at " << width << ":\n"
                                           << out.join('\n').toStdString();
                shoot(w.root, QString("account_%1_%2_%3").arg(name).arg(width).arg(theme));
                // And scrolled to the end, where the pager and the check stand.
                if (auto* area = page->findChild<QScrollArea*>()) {
                    // The maximum is right only once the content is laid out, hence the pump
                    // above. On a page that fits the window it is 0, and the second picture shows
                    // the same view as the first.
                    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                    pump();
                    shoot(w.root, QString("account_%1_%2_%3_end").arg(name).arg(width).arg(theme));
                }
            }
        }
    }
};

TEST_F(AccountShotsTest, History) {
    startDemo();
    // Ready once the list has a value at all; a history that loaded empty would count too.
    sweep(
        "history", [&](Window& w) { return new HistoryPage(*store, w.menus); },
        [](QWidget* p) { return static_cast<HistoryPage*>(p)->items().has_value(); });
}

TEST_F(AccountShotsTest, HistoryFailed) {
    // The 503 is in place before the sweep builds its first page, so each page meets the failure,
    // and `ready` waits for the failure rather than for items.
    svc.on("GET", "/api/history", Answer::json(503, QByteArray(R"({"error":"overloaded"})")));
    sweep(
        "history_failed", [&](Window& w) { return new HistoryPage(*store, w.menus); },
        [](QWidget* p) { return static_cast<HistoryPage*>(p)->failure().has_value(); });
}

TEST_F(AccountShotsTest, Models) {
    startDemo();
    // Nothing to wait for here: `ready` is true at the first poll, and only the pumps in hold and
    // sweep let the page settle.
    sweep(
        "models", [&](Window&) { return new ModelsPage(*store); }, [](QWidget*) { return true; });
}

// Three hundred models at the widths where the column count changes, with
// the pointer over one card and the keyboard on another: the painted cards
// stay inside the page, and each state is rendered to a PNG.
TEST_F(AccountShotsTest, ManyModelsHoveredAndFocused) {
    QList<ModelInfo> models;
    const char* vendors[] = {"anthropic", "openai", "xai", "deepseek", "zai", "moonshot", "mistral", "qwen", "gemini"};
    // The remainders vary the cards predictably. Model 27 gets vendor 27 % 9 = 0 (anthropic), a
    // first multiplier of 1.0 + 2 = 3.0 and no fourth one, as 27 divides by 3; model 28 gets
    // openai, 4.0 and 2.0.
    for (int i = 0; i < 300; ++i) {
        ModelInfo m;
        m.id = QString("vendor-model-%1-with-a-long-id-latest").arg(i);
        m.display_name = QString("Модель номер %1 с длинным названием").arg(i);
        m.provider = QString::fromLatin1(vendors[i % 9]);
        m.multipliers = ModelInfo::Multipliers{1.0 + i % 5, 5.0, 0.1, i % 3 ? std::optional<double>(2.0) : std::nullopt};
        models << m;
    }
    store->setModels(models);
    // The chosen model (9) is not the one hovered below (27), so the two states are drawn on
    // different cards.
    store->setModel(models[9].id);
    for (const char* theme : kThemes) {
        setTheme(theme);
        for (int width : {1180, 768, 600}) {
            SCOPED_TRACE(std::to_string(width) + " " + theme);
            Window w(width, 780);
            auto* page = w.hold(new ModelsPage(*store));
            // QApplication::focusWidget() reports a widget only in the active window; without this
            // the Tab loop could not see the grid take the focus.
            QApplication::setActiveWindow(&w.root);
            ModelGrid* grid = page->grid();
            // The first Tab is pressed whatever has the focus, so the grid is always reached by a
            // key, which the focus ring check below relies on. The loop gives up after 80 presses
            // and the ASSERT reports it.
            for (int i = 0; i == 0 || (i < 80 && QApplication::focusWidget() != grid); ++i) RealInput::key(&w.root, Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), grid);
            RealInput::key(grid, Qt::Key_Right);
            // The point stays in the grid's own coordinates, which scrolling does not change.
            // ensureVisible wants those of the scrolled content, hence the mapping, and the
            // pointer's place in the window is worked out only after the scroll has settled.
            const QPoint over = grid->tileRect(grid->indexOf(models[27].id)).center().toPoint();
            auto* area = page->findChild<QScrollArea*>();
            const QPoint inPage = grid->mapTo(area->widget(), over);
            area->ensureVisible(inPage.x(), inPage.y(), 0, 200);
            pump();
            QTest::mouseMove(RealInput::windowOf(grid), RealInput::inWindow(grid, over));
            pump();
            // Both must hold at once: moving the pointer onto a card must not take the keyboard's
            // ring away.
            EXPECT_EQ(grid->hoveredKey(), models[27].id);
            EXPECT_TRUE(grid->focusRingShown());
            const QStringList out = overflowing(&w.root);
            EXPECT_TRUE(out.isEmpty()) << out.join('\n').toStdString();
            shoot(w.root, QString("account_models_many_%1_%2").arg(width).arg(theme));
        }
    }
}

TEST_F(AccountShotsTest, Merge) {
    // Answers by the key's text, so the mixed result does not depend on the order of requests. Of
    // the three keys set below only the second contains BAD: it gets the 400, the other two redeem
    // 2500000 each.
    svc.on("POST", "/api/redeem", [](const RecordedRequest& r) {
        if (r.json()["key"].toString().contains("BAD"))
            return Answer::json(400, QByteArray(R"({"error":"invalid_key"})"));
        return Answer::json(200, QByteArray(R"({"redeemed":2500000})"));
    });
    sweep(
        "merge",
        [&](Window&) {
            auto* p = new MergePage(*store);
            p->setText("tv_live_3f9aK2mQ8xYc21e\ntv_live_BADb70d4a85zz\ntv_live_77aa88bb99cc");
            return p;
        },
        [](QWidget* p) {
            auto* m = static_cast<MergePage*>(p);
            // Polled again and again, so the button is pressed only while there are no results and
            // no run is going on. The page is ready when each of the three lines has its result
            // and the run is over.
            if (m->results().isEmpty() && !m->busy()) RealInput::click(m->mergeButton());
            return m->results().size() == 3 && !m->busy();
        });
}

TEST_F(AccountShotsTest, Faq) {
    sweep(
        "faq", [&](Window&) { return new FaqPage(*store); },
        [](QWidget* p) {
            auto* f = static_cast<FaqPage*>(p);
            // A click on the header toggles the row, so it is sent only while the row is closed; a
            // second one would shut it again.
            if (!f->rows().isEmpty() && !f->rows()[0]->isOpen()) {
                FaqRow* r = f->rows()[0];
                click(r, r->headerRect().center().toPoint());
            }
            return !f->rows().isEmpty() && f->rows()[0]->isOpen();
        });
    sweep(
        "faq_search",
        [&](Window&) {
            auto* f = new FaqPage(*store);
            return f;
        },
        [](QWidget* p) {
            auto* f = static_cast<FaqPage*>(p);
            // Typed only while the query is empty, or each poll would add the word once more. The
            // topic view has rows too, so the row check below means something only because the
            // typing comes first.
            if (f->query().isEmpty()) {
                f->searchField()->editor()->setFocus();
                typeText(f->searchField()->editor(), "ключ");
                pump();
            }
            return !f->rows().isEmpty();
        });
}
