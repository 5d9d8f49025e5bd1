/*
 * Gives each API test a client wired to its own local service double, with an in-memory keychain
 * store and an emptied shared cookie jar.
 */
#pragma once
#include <gtest/gtest.h>

#include "service/api.h"
#include "service/cookie_jar.h"
#include "service/keychain.h"
#include "support/coro_wait.h"
#include "support/service_double.h"
#include "support/shared_state.h"

using namespace tavlen;

// A client against a fresh service double, with an empty keychain and no cookies.
class ApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_shared<MemorySecretStore>();
        Keychain::setStoreForTests(store);
        CookieJar::shared()->clear();
        // Made last, because a client reads the keychain once, at creation.
        api = std::make_unique<API>(svc.origin());
    }
    void TearDown() override { CookieJar::shared()->clear(); }

    // Members are destroyed in reverse order, so the guards outlive the client.
    KeychainGuard keysBack;
    SharedApiGuard apiBack;
    ServiceDouble svc;
    std::shared_ptr<MemorySecretStore> store;
    std::unique_ptr<API> api;
};
