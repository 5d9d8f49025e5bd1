// A 200 reply whose body is cut inside its JSON, to every load of the pages:
// each shows its failure with "Повторить", as it does for a 500, never data
// made up from nothing; the retry, answered properly, shows the data.
#include <QLabel>
#include <functional>

#include "account/history_page.h"
#include "design/btn.h"
#include "design/pill.h"
#include "design/text_block.h"
#include "extensions/extensions_page.h"
#include "overview/overview_page.h"
#include "service/transfer.h"
#include "settings/cache_card.h"
#include "settings/key_in_use_card.h"
#include "settings/keys_card.h"
#include "settings/limit_card.h"
#include "settings/logins_card.h"
#include "settings/memory_card.h"
#include "settings/providers_section.h"
#include "settings/security_check_card.h"
#include "settings/sessions_card.h"
#include "settings/settings_fixture.h"

using namespace tavlen;

namespace {

const QByteArray kCut = R"({"items": [)";
const QString kRetry = QStringLiteral("Повторить");

template <class W>
QWidget* shown(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (dynamic_cast<W*>(w) && w->isVisible()) return w;
    return nullptr;
}

struct Load {
    const char* name;
    QByteArray path;
    Page page;
    const char* sub;
    // The page or card that shows the load's data, or its failure.
    QWidget* (*holder)(QWidget* root);
    // Texts of an empty result, which a reply that did not parse must not show.
    QStringList absent;
    // A reply that parses.
    QByteArray good;
};

// Every text a person sees in `w`: labels, text blocks, buttons and pills.
QStringList texts(QWidget* w) {
    QStringList out;
    for (QWidget* c : w->findChildren<QWidget*>()) {
        if (!c->isVisible()) continue;
        if (auto* t = dynamic_cast<TextBlock*>(c)) out << t->text();
        if (auto* l = qobject_cast<QLabel*>(c)) out << l->text();
        if (auto* b = dynamic_cast<Btn*>(c)) out << b->title();
        if (auto* p = dynamic_cast<Pill*>(c)) out << p->title();
    }
    return out;
}

Btn* retryIn(QWidget* w) {
    if (!w) return nullptr;
    for (Btn* b : w->findChildren<Btn*>())
        if (b->isVisible() && b->title() == kRetry) return b;
    return nullptr;
}

class CutReplies : public SettingsFixture {
protected:
    void routeRest() {
        svc.on("GET", "/api/history", Answer::json(200, QByteArray(R"({"items":[],"total":0})")));
        svc.on("GET", "/api/usage", Answer::json(200, QByteArray(R"({"by_day":[],"heat":[]})")));
        svc.on("GET", "/api/extensions", Answer::json(200, QByteArray(R"({"items":[]})")));
        svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":"- Anna"})")));
        svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
    }
};

}  // namespace

TEST_F(CutReplies, EveryLoadFailsWithItsRetryAndNeverShowsEmptyData) {
    const Load loads[] = {
        {"history", "/api/history", Page::history, "", &shown<HistoryPage>, {},
         R"({"items":[],"total":0})"},
        {"overview", "/api/usage", Page::overview, "", &shown<OverviewPage>, {}, R"({"by_day":[],"heat":[]})"},
        {"caching", "/api/settings", Page::settings, "", &shown<CacheCard>, {"Авто"}, R"({"cache_mode":"off"})"},
        {"keys", "/api/account/keys", Page::settings, "", &shown<KeysCard>, {"Ключи пока не привязаны."},
         R"({"items":[]})"},
        {"payments", "/api/payments", Page::settings, "", &shown<KeyInUseCard>,
         {"Пополнений этого ключа пока не было."}, R"({"received":0,"spent":0,"requests":0,"balance":0,"items":[]})"},
        {"providers", "/api/providers", Page::settings, "providers", &shown<ProvidersSection>,
         {"Провайдеров пока нет. Добавьте первого ниже."}, R"({"max":10,"items":[]})"},
        {"security check", "/api/account/security", Page::settings, "security", &shown<SecurityCheckCard>, {},
         R"({"sessions":[]})"},
        {"sessions", "/api/account/security", Page::settings, "security", &shown<SessionsCard>, {},
         R"({"sessions":[]})"},
        {"sign-in history", "/api/account/security", Page::settings, "security", &shown<LoginsCard>,
         {"Входов пока не было."}, R"({"logins":[]})"},
        {"limit", "/api/settings", Page::settings, "security", &shown<LimitCard>, {}, R"({"daily_limit":null})"},
        {"memory", "/api/memory", Page::settings, "data", &shown<MemoryCard>, {}, R"({"text":""})"},
        {"extensions", "/api/extensions", Page::extensions, "", &shown<ExtensionsPage>, {}, R"({"items":[]})"},
    };
    for (const Load& l : loads) {
        SCOPED_TRACE(l.name);
        root.reset();
        // A store of its own: a record keeps what an earlier load showed
        // beside a failure, and no text here may come of one.
        store = std::make_unique<Store>();
        toasts.watch(*store);
        svc.clearRoutes();
        routeAll();
        routeRest();
        svc.on("GET", l.path, Answer::json(200, kCut));
        open(1180, l.sub, 1600);
        store->go(l.page, l.sub);
        pump();
        QWidget* holder = nullptr;
        ASSERT_TRUE(wait(
            [&] {
                holder = l.holder(root.get());
                return retryIn(holder) != nullptr;
            },
            20000));
        const QStringList seen = texts(holder);
        for (const QString& t : l.absent) EXPECT_FALSE(seen.contains(t)) << t.toStdString();

        // Asked again and answered with a reply that parses, it shows the data.
        // The page's other reads are answered first: one that lands between
        // the press and the release moves the button from under the pointer.
        ASSERT_TRUE(wait([] { return Transfer::live() == 0; }, 20000));
        pump();
        svc.on("GET", l.path, Answer::json(200, l.good));
        click(retryIn(holder));
        ASSERT_TRUE(wait([&] { return l.holder(root.get()) && !retryIn(l.holder(root.get())); }, 20000));
    }
}
