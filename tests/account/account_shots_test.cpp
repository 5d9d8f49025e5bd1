// Every account page from 1180 down to 400 pixels wide in both themes:
// nothing sticks out of its parent, and each state is rendered to a PNG.
#include "account/faq_page.h"
#include "account/history_page.h"
#include "account/merge_page.h"
#include "account/models_page.h"
#include "account_fixture.h"
#include "support/real_input.h"

#include <QScrollBar>

using namespace tavlen;

namespace {
const int kWidths[] = {1180, 900, 768, 700, 640, 600, 400};
const char* kThemes[] = {"dark", "light"};
}  // namespace

class AccountShotsTest : public AccountFixture {
protected:
    template <class Make, class Ready>
    void sweep(const QString& name, Make make, Ready ready) {
        for (const char* theme : kThemes) {
            setTheme(theme);
            for (int width : kWidths) {
                Window w(width, 780);
                QWidget* page = w.hold(make(w));
                ASSERT_TRUE(wait([&] { return ready(page); })) << name.toStdString() << " " << width;
                pump();
                const QStringList out = overflowing(&w.root);
                EXPECT_TRUE(out.isEmpty()) << name.toStdString() << " at " << width << ":\n"
                                           << out.join('\n').toStdString();
                shoot(w.root, QString("account_%1_%2_%3").arg(name).arg(width).arg(theme));
                // And scrolled to the end, where the pager and the check stand.
                if (auto* area = page->findChild<QScrollArea*>()) {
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
    sweep(
        "history", [&](Window& w) { return new HistoryPage(*store, w.menus); },
        [](QWidget* p) { return static_cast<HistoryPage*>(p)->items().has_value(); });
}

TEST_F(AccountShotsTest, HistoryFailed) {
    svc.on("GET", "/api/history", Answer::json(503, QByteArray(R"({"error":"overloaded"})")));
    sweep(
        "history_failed", [&](Window& w) { return new HistoryPage(*store, w.menus); },
        [](QWidget* p) { return static_cast<HistoryPage*>(p)->failure().has_value(); });
}

TEST_F(AccountShotsTest, Models) {
    startDemo();
    sweep(
        "models", [&](Window&) { return new ModelsPage(*store); }, [](QWidget*) { return true; });
}

TEST_F(AccountShotsTest, Merge) {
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
            if (m->results().isEmpty() && !m->busy()) RealInput::click(m->mergeButton());
            return m->results().size() == 3 && !m->busy();
        });
}

TEST_F(AccountShotsTest, Faq) {
    sweep(
        "faq", [&](Window&) { return new FaqPage(*store); },
        [](QWidget* p) {
            auto* f = static_cast<FaqPage*>(p);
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
            if (f->query().isEmpty()) {
                f->searchField()->editor()->setFocus();
                typeText(f->searchField()->editor(), "ключ");
                pump();
            }
            return !f->rows().isEmpty();
        });
}
