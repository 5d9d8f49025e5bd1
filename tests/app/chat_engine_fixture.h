/*
 * Tests script the service side of a chat turn here: the static builders each give one piece of an
 * event stream, answerOf() joins the pieces into an Answer, and the test registers it on svc
 * before the store sends. What was saved is then read back from the requests svc recorded, not
 * from the store. The waits poll a condition and return whether it came true, so a test should
 * assert on them.
 */
#pragma once
// A store against the service double, with helpers that write the answers
// of the messages endpoint and read what the store saved.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include "engine/chat_session.h"
#include "store_fixture.h"

using namespace tavlen;

class ChatEngineFixture : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        svc.on("GET", "/api/memory", Answer::json(200, R"({"text":"likes tea"})"));
        svc.on("GET", "/api/account", Answer::json(200, accountJson("u1")));
    }

    // Answers the PUTs of the open chat.
    void acceptSaves(int status = 200) {
        // The PUT path is built from this id, so a chat must be open already. ASSERT_TRUE leaves
        // only this helper on failure; the calling test runs on.
        ASSERT_TRUE(store->session().currentId());
        svc.on("PUT", "/api/chats/" + store->session().currentId()->toUtf8(), Answer::json(status, "{}"));
    }

    static QByteArray data(const QJsonObject& o) {
        // The blank line ends an event of the stream, and the compact form keeps the JSON on the
        // single line that a data field may take.
        return "data: " + QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n\n";
    }
    static QByteArray textDelta(const QString& text, int index = 0) {
        return data({{"type", "content_block_delta"},
                     {"index", index},
                     {"delta", QJsonObject{{"type", "text_delta"}, {"text", text}}}});
    }
    static QByteArray toolStart(int index, const QString& id, const QString& name) {
        return data({{"type", "content_block_start"},
                     {"index", index},
                     {"content_block", QJsonObject{{"type", "tool_use"}, {"id", id}, {"name", name}}}});
    }
    static QByteArray toolInput(int index, const QString& json) {
        // partial_json is a string holding a piece of JSON text, so one input can be spread over
        // several calls with the same index.
        return data({{"type", "content_block_delta"},
                     {"index", index},
                     {"delta", QJsonObject{{"type", "input_json_delta"}, {"partial_json", json}}}});
    }
    static QByteArray stop(const QString& reason = "end_turn") {
        return data({{"type", "message_delta"}, {"delta", QJsonObject{{"stop_reason", reason}}}}) +
               data({{"type", "message_stop"}});
    }
    static Answer answerOf(const QList<QByteArray>& chunks) { return Answer::stream(chunks); }

    // Every PUT of the chat in arrival order, as parsed bodies.
    QList<QJsonObject> puts() const {
        QList<QJsonObject> out;
        // The prefix matches any chat id, so saves of different chats come back mixed, in arrival
        // order.
        for (const RecordedRequest& r : svc.requests())
            if (r.method == "PUT" && r.pathOnly().startsWith("/api/chats/")) out.append(r.json());
        return out;
    }
    QList<RecordedRequest> messageRequests() const { return svc.requestsTo("POST", "/api/messages"); }

    bool waitForIdle(int timeoutMs = 30000) {
        return waitUntil([&] { return !store->running(); }, timeoutMs);
    }
    bool waitForPuts(int n, int timeoutMs = 30000) {
        return waitUntil([&] { return puts().size() >= n; }, timeoutMs);
    }
    // Sends a message; the chat's saves are answered with 200.
    void sendText(const QString& text) {
        store->setDraft(text);
        store->send();
        // Comes after send() because it needs the id of the open chat.
        acceptSaves();
    }
};
