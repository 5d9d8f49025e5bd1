// Throughput of the chat answer's event reader: bytes in, events out, with the
// JSON of every event parsed, over a body of typical small text deltas.
#include "service/event_stream.h"
#include "service/stream_event.h"

#include <benchmark/benchmark.h>

using namespace tavlen;

namespace {

QByteArray typicalBody(int events) {
    static const char* pieces[] = {"Hello", ", ", "world", "! Here is", " a short", " answer", " in pieces", "."};
    QByteArray body =
        "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"id\":\"msg_1\","
        "\"role\":\"assistant\",\"model\":\"m\"}}\n\n";
    for (int i = 0; i < events; ++i) {
        body +=
            "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,"
            "\"delta\":{\"type\":\"text_delta\",\"text\":\"";
        body += pieces[i % 8];
        body += "\"}}\n\n";
    }
    body += "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n";
    return body;
}

// The body arrives in network-sized chunks that cut lines anywhere.
void BM_ChatEvents(benchmark::State& state) {
    const QByteArray body = typicalBody(20000);
    const qsizetype chunk = state.range(0);
    for (auto _ : state) {
        EventStream reader;
        QList<StreamEvent> events;
        auto sink = [&](QByteArrayView payload) { return !StreamEventRules::apply(payload, events).has_value(); };
        for (qsizetype at = 0; at < body.size(); at += chunk) {
            reader.feedPayloads(QByteArrayView(body).sliced(at, qMin(chunk, body.size() - at)), sink);
        }
        reader.finishPayloads(sink);
        benchmark::DoNotOptimize(events.size());
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_ChatEvents)->Arg(1460)->Arg(16384)->Unit(benchmark::kMillisecond);

// One 2 MB data line in 16 KB chunks: the cost must stay linear.
void BM_LongLine(benchmark::State& state) {
    const QByteArray body = "data: {\"t\":\"" + QByteArray(state.range(0), 'x') + "\"}\n";
    for (auto _ : state) {
        EventStream reader;
        qsizetype got = 0;
        auto sink = [&](const QJsonObject& o) { return got += o.size(), true; };
        for (qsizetype at = 0; at < body.size(); at += 16384) {
            reader.feed(QByteArrayView(body).sliced(at, qMin<qsizetype>(16384, body.size() - at)), sink);
        }
        reader.finish(sink);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_LongLine)->Arg(512 * 1024)->Arg(2 * 1024 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
