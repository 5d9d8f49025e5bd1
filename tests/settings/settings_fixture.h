#pragma once
// The real window signed in against the service double, opened on a tab of
// the settings page. Clicks go through the window to the widget under the
// point, the event loop turning between press and release.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "account/account_fixture.h"
#include "design/btn.h"
#include "design/confirm_layer.h"
#include "settings/settings_page.h"
#include "window/app_root.h"

using namespace tavlen;

// The security report as the tests that end sessions by keys load it.
namespace settings_replies {
inline QJsonObject session(const char* id, const char* ua, bool current = false) {
    return QJsonObject{{"id", id}, {"ua", ua}, {"ip", "203.0.113.9"}, {"current", current}};
}
inline QJsonObject securityReport(const QJsonArray& sessions) {
    return QJsonObject{
        {"profile", QJsonObject{{"provider", "github"}, {"name", "Anna"}}}, {"sessions", sessions}, {"legacy", false}};
}
// This device, an iPhone and an Android phone.
inline QJsonArray threeSessions() {
    return {session("s1", "TavlenMac/1.0", true), session("s2", "Mozilla/5.0 (iPhone)"),
            session("s3", "Mozilla/5.0 (Linux; Android 14)")};
}
}  // namespace settings_replies

class SettingsFixture : public AccountFixture {
protected:
    // A signed-in account with an id and a web sign-in profile.
    static QJsonObject account(bool profile = true) {
        QJsonObject a{{"id", 42},
                      {"balance", 1234.4},
                      {"key_prefix", "tv_live_ab12…9f0e"},
                      {"key_created", "2026-01-02T10:00:00Z"},
                      {"scope", "42"}};
        if (profile) a.insert("profile", QJsonObject{{"provider", "github"}, {"name", "Anna"}, {"login", "anna"}});
        return a;
    }
    static QJsonObject security() {
        return QJsonObject{
            {"profile", QJsonObject{{"provider", "github"},
                                    {"name", "Anna"},
                                    {"email", "anna@example.com"},
                                    {"created_at", "2025-03-01T08:00:00Z"},
                                    {"last_login", "2026-01-05T09:30:00Z"}}},
            {"sessions", QJsonArray{QJsonObject{{"id", "s1"}, {"ua", "TavlenMac/1.0"}, {"current", true}},
                                    QJsonObject{{"id", "s/2"}, {"ua", "Mozilla/5.0 (iPhone)"}, {"ip", "203.0.113.9"}},
                                    QJsonObject{{"ua", "curl/8"}}}},
            {"legacy", false},
        };
    }

    // Routes every load of the page and its cards with plain answers.
    void routeAll(const QJsonObject& acc = account()) {
        svc.on("GET", "/api/account", Answer::json(200, acc));
        svc.on("GET", "/api/settings", Answer::json(200, QByteArray(R"({"cache_mode":"auto","spent_24h":10})")));
        svc.on("GET", "/api/account/security", Answer::json(200, security()));
        svc.on("GET", "/api/account/keys", Answer::json(200, QByteArray(R"({"items":[
            {"user_id":7,"key_prefix":"tv_live_ab12…9f0e","balance":1234,"usable":true,"selected":true},
            {"user_id":9,"key_prefix":"tv_live_cd34…1a2b","balance":500,"usable":true,"selected":false},
            {"key_prefix":"tv_live_zz00…0000","balance":1,"usable":true,"selected":false}]})")));
        svc.on("GET", "/api/payments", Answer::json(200, QByteArray(R"({"received":5000000,"spent":1200,
            "requests":2.7,"balance":4998800,"items":[{"kind":"topup","id":"tp_1","tokens":5000000,
            "at":"2026-01-02T10:00:00Z"}]})")));
        svc.on("GET", "/api/providers", Answer::json(200, QByteArray(R"({"max":10,"items":[]})")));
    }

    // The window, signed in, on the settings page at `sub`.
    SettingsPage* open(int width = 1180, const QString& sub = QString(), int height = 900) {
        QCoro::waitFor(store->start());
        root = std::make_unique<AppRoot>(*store);
        root->resize(width, height);
        root->show();
        pump();
        store->go(Page::settings, sub);
        pump();
        auto* page = root->findChild<SettingsPage*>();
        return page;
    }

    template <class W>
    W* find() const {
        // By dynamic_cast: not every card declares its own meta-object.
        for (QWidget* w : root->findChildren<QWidget*>())
            if (auto* hit = dynamic_cast<W*>(w); hit && w->isVisible()) return hit;
        return nullptr;
    }

    // The confirm layer now showing its dialog.
    AskLayer* asks() const {
        for (AskLayer* a : root->findChildren<AskLayer*>())
            if (a->isVisible() && a->confirmButton()->isVisible()) return a;
        return nullptr;
    }

    // Answers the open confirm dialog with its action button.
    void confirmAsk() {
        ASSERT_TRUE(store->ask().has_value());
        ASSERT_TRUE(wait([&] { return asks() != nullptr; }));
        click(asks()->confirmButton());
    }

    // The notice shown last, though it may have gone since.
    QString toastText() const { return toasts.last() ? toasts.last()->text : QString(); }
    std::optional<QString> toastDetail() const { return toasts.last() ? toasts.last()->detail : std::nullopt; }
    bool toastOk() const { return toasts.last() && toasts.last()->ok; }

    void TearDown() override {
        root.reset();
        AccountFixture::TearDown();
    }

    std::unique_ptr<AppRoot> root;
};
