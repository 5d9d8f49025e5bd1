#include "store_fixture.h"

#include "engine/probe_run.h"
#include "service/api_error.h"

using namespace tavlen;

namespace {

class StoreProbe : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        qputenv("TAVLEN_PROBE", "1");
        store->probeOut = &out;
    }
    QStringList lines() { return text.split('\n', Qt::SkipEmptyParts); }
    static QByteArray delta(const char* piece) {
        return QByteArray(R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":")") +
               piece + "\"}}\n\n";
    }
    QString text;
    QTextStream out{&text};
};

}  // namespace

TEST_F(StoreProbe, PrintsTheModelAndTheWholeAnswer) {
    serveAccount("a7");
    svc.on("POST", "/api/messages",
           Answer::stream({delta("При"), delta("вет!"), "data: {\"type\":\"message_stop\"}\n\n"}));
    EXPECT_EQ(runProbe(*store), 0);
    EXPECT_EQ(lines(), (QStringList{"probe: model claude-sonnet-5-5, scope a7", "probe: ok «Привет!»"}));
    const QList<RecordedRequest> sent = svc.requestsTo("POST", "/api/messages");
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject body = sent[0].json();
    EXPECT_EQ(body["model"].toString(), "claude-sonnet-5-5");
    EXPECT_EQ(body["system"].toString(), "Answer in one word.");
    EXPECT_EQ(body["messages"].toArray()[0].toObject()["content"].toString(), "Скажи привет");
}

TEST_F(StoreProbe, AnAccountWithoutScopeShowsADash) {
    serveAccount(nullptr);
    svc.on("POST", "/api/messages", Answer::stream({"data: {\"type\":\"message_stop\"}\n\n"}));
    EXPECT_EQ(runProbe(*store), 0);
    EXPECT_EQ(lines(), (QStringList{"probe: model claude-sonnet-5-5, scope -", "probe: ok «»"}));
}

TEST_F(StoreProbe, ARefusedRequestPrintsOneErrorLineAndFails) {
    serveAccount("a7");
    svc.on("POST", "/api/messages", Answer::json(402, R"({"error":"insufficient_balance"})"));
    EXPECT_EQ(runProbe(*store), 1);
    const QStringList l = lines();
    ASSERT_EQ(l.size(), 2);
    EXPECT_TRUE(l[1].startsWith("probe: error server(code: insufficient_balance, status: 402) — "))
        << l[1].toStdString();
    EXPECT_TRUE(l[1].endsWith(APIError::server(QString("insufficient_balance"), 402).errorDescription()));
    EXPECT_EQ(svc.requestsTo("POST", "/api/messages").size(), 1);  // tried once
}

TEST_F(StoreProbe, AFailedStartUpEndsTheRunWithAnError) {
    svc.on("GET", "/api/account", Answer::json(401, "{}"));
    EXPECT_EQ(runProbe(*store), 1);
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(lines()[0], "probe: error unauthorized — " + APIError::unauthorized().errorDescription());
    EXPECT_TRUE(svc.requestsTo("POST", "/api/messages").isEmpty());
}
