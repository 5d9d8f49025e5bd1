// The chat engine's work on a long chat: the model's history, the body of
// the whole-chat save, and opening a stored chat. Each must stay linear in
// the number of entries and well under 20 ms at 2,000 entries, and a chat
// whose entries all carry one id (a store may hold such) costs what one of
// distinct ids does. The agent's pieces that come between two frames cost
// the same whatever the length of the round they are added to.
#include "bench_main.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include "engine/agent_texts.h"
#include "engine/chat_document.h"
#include "engine/provider_history.h"

using namespace tavlen;

namespace {

// A chat of `n` entries: questions, plain answers and, every tenth answer,
// an agent turn with two rounds and two tool steps; with `oneId` every entry
// carries the same id.
QList<QJsonObject> chat(int n, bool oneId = false) {
    const QString shared = ChatDocument::newId();
    const QString words = QString("Some text of a message with a few words in it. ").repeated(10);
    QList<QJsonObject> raw;
    for (int i = 0; i < n; ++i) {
        const QString id = oneId ? shared : ChatDocument::newId();
        if (i % 2 == 0) {
            raw.append(ChatDocument::userEntry(id, words, 1.7e12 + i));
            continue;
        }
        QJsonObject e = ChatDocument::placeholder(id, QString("model"), 1.7e12 + i);
        QList<ToolStep> steps;
        QJsonArray wire;
        if (i % 20 == 1) {
            for (int s = 0; s < 2; ++s) {
                const QString call = QString("call%1").arg(s);
                steps.append(ToolStep{call, "read_file", R"({"path":"src/a.cpp"})", ToolStep::Status::done,
                                      QString("src/a.cpp"), words, std::nullopt});
                wire.append(QJsonObject{
                    {"role", "assistant"},
                    {"content", "Reading"},
                    {"tool_calls",
                     QJsonArray{QJsonObject{{"id", call},
                                            {"type", "function"},
                                            {"function", QJsonObject{{"name", "read_file"},
                                                                     {"arguments", R"({"path":"src/a.cpp"})"}}}}}}});
                wire.append(QJsonObject{{"role", "tool"}, {"tool_call_id", call}, {"content", words}});
            }
            wire.append(QJsonObject{{"role", "assistant"}, {"content", words}});
        }
        ChatDocument::close(e, words, false, steps, wire);
        raw.append(e);
    }
    return raw;
}

void History(benchmark::State& state) {
    const QList<QJsonObject> raw = chat(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(ProviderHistory::wire(raw));
}

// What a save puts on the wire: the saved copy and the compact JSON body.
void SaveBody(benchmark::State& state) {
    const QList<QJsonObject> raw = chat(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        QJsonArray list;
        for (const QJsonObject& m : ChatDocument::forServer(raw)) list.append(m);
        const QJsonObject body{{"title", "Chat"}, {"created", 1.7e12}, {"updated", 1.7e12}, {"messages", list}};
        benchmark::DoNotOptimize(QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
}

// Opening: the service's reply parsed, its entries kept and shown.
void Open(benchmark::State& state) {
    QJsonArray list;
    for (const QJsonObject& m : chat(int(state.range(0)), state.range(1) != 0)) list.append(m);
    const QByteArray reply = QJsonDocument(QJsonObject{{"messages", list}}).toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        const QJsonObject stored = QJsonDocument::fromJson(reply).object();
        const QList<QJsonObject> raw = ChatDocument::entries(stored.value("messages").toArray());
        benchmark::DoNotOptimize(ChatDocument::displayAll(raw));
    }
}

// One frame's batch of an agent answer that pours: 64 pieces of 8
// characters added to a round already `range(0)` characters long. The
// round is brought back to its length outside the timing.
void AgentBatch(benchmark::State& state) {
    const QString start = QString("word ").repeated(int(state.range(0) / 5));
    const QString piece = QStringLiteral("pieces! ");
    AgentTexts texts;
    texts.startRound();
    texts.add(start);
    int batches = 0;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) texts.add(piece);
        // What a showing takes: the answer as it is, shared.
        benchmark::DoNotOptimize(texts.answer().size());
        if (++batches == 1000) {
            state.PauseTiming();
            texts = AgentTexts();
            texts.startRound();
            texts.add(start);
            batches = 0;
            state.ResumeTiming();
        }
    }
}

}  // namespace

// The second argument: 1 when every entry carries one id.
#define CHAT_SIZES ArgsProduct({{500, 1000, 2000, 5000}, {0, 1}})->ArgNames({"entries", "one_id"})
BENCHMARK(History)->CHAT_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(SaveBody)->CHAT_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(Open)->CHAT_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(AgentBatch)->Arg(10 << 10)->Arg(1 << 20)->ArgNames({"round_chars"})->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::core);
}
