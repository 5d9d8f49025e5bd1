#pragma once
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QTemporaryDir>
#include <memory>

#include "service/paths.h"
#include "service/api.h"
#include "state/store.h"
#include "support/service_double.h"
#include "support/shared_state.h"
#include "support/toasts_seen.h"

using namespace tavlen;

// A store in a fresh preferences folder, talking to its own service double
// through the shared client; no demo or probe switch is set.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"TAVLEN_DEMO", "TAVLEN_PROBE", "TAVLEN_TAB", "TAVLEN_PICTURE"}) qunsetenv(v);
        Paths::setRootForTests(root.path());
        API::resetSharedForTests(svc.origin());
        store = std::make_unique<Store>();
        toasts.watch(*store);
    }
    void TearDown() override { store.reset(); }

    static QByteArray accountJson(const char* scope, double balance = 100) {
        if (!scope) return QByteArray(R"({"balance":)") + QByteArray::number(balance) + "}";
        return QByteArray(R"({"balance":)") + QByteArray::number(balance) + R"(,"scope":")" + scope + "\"}";
    }
    void serveAccount(const char* scope, double balance = 100) {
        svc.on("GET", "/api/account", Answer::json(200, accountJson(scope, balance)));
    }
    void serveModels(const QByteArray& data) {
        svc.on("GET", "/api/models", Answer::json(200, R"({"data":)" + data + "}"));
    }
    void serveChats(const QByteArray& items) {
        svc.on("GET", "/api/chats", Answer::json(200, R"({"items":)" + items + "}"));
    }
    QVariant pref(const QString& key) { return Paths::prefs().value(key); }

    QTemporaryDir root;
    PathsRootGuard rootBack;
    SharedApiGuard apiBack;
    KeychainGuard keysBack;
    ProgramEnvGuard envBack;
    ServiceDouble svc;
    std::unique_ptr<Store> store;
    // Every notice the store showed: a test checks these, not the one still up.
    ToastsSeen toasts;
};
