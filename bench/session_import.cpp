// Reading session files for import: 100 MB of Claude Code JSON lines through
// the reader script on its own thread. Reports the throughput and the longest
// stretch the main thread's event loop went without a turn meanwhile (the
// window stays responsive when that is under one frame, 16 ms).
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTimer>

#include "bench_main.h"
#include "engine/session_script.h"

using namespace tavlen;

namespace {

// One session with long turns and tool calls, grown to `bytes`.
QString sessionFile(const QTemporaryDir& dir, qint64 bytes) {
    const QString path = dir.filePath("big.jsonl");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const QByteArray user =
        R"({"type":"user","uuid":"u%1","sessionId":"bench","timestamp":"2025-03-01T10:00:00.123456Z","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"t%1","content":"%2"}]}})";
    const QByteArray assistant =
        R"({"type":"assistant","uuid":"a%1","sessionId":"bench","timestamp":"2025-03-01T10:00:01+08:00","message":{"role":"assistant","model":"m","content":[{"type":"text","text":"%2"},{"type":"tool_use","id":"t%1","name":"Read","input":{"file_path":"/src/file%1.cpp"}}]}})";
    f.write(R"({"type":"user","uuid":"first","sessionId":"bench","message":{"role":"user","content":"Start"}})"
            "\n");
    const QByteArray text = QByteArray("Some answer text with \\\"quotes\\\" and a path /a/b/c. ").repeated(20);
    qint64 written = 0;
    for (int i = 0; written < bytes; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray a = QByteArray(assistant).replace("%1", n).replace("%2", text) + '\n';
        const QByteArray u = QByteArray(user).replace("%1", n).replace("%2", text) + '\n';
        f.write(a);
        f.write(u);
        written += a.size() + u.size();
    }
    return path;
}

void BM_ImportParse100MB(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = sessionFile(dir, 100'000'000);
    const qint64 size = QFileInfo(path).size();
    SessionScript::shared()
        .parse(QStringLiteral("[]"))
        .waitForFinished();  // the engine is made once, outside the timing
    double worstGapMs = 0;
    for (auto _ : state) {
        QFutureWatcher<ParsedFile> watcher;
        QEventLoop loop;
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            worstGapMs = std::max(worstGapMs, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        QObject::connect(&watcher, &QFutureWatcher<ParsedFile>::finished, &loop, &QEventLoop::quit);
        sinceTick.start();
        tick.start();
        watcher.setFuture(SessionScript::shared().parseFile(path));
        loop.exec();
        tick.stop();
        const ParsedFile r = watcher.result();
        if (r.records.size() != 1) state.SkipWithError("the file gave no chat");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["max_main_gap_ms"] = worstGapMs;
}
BENCHMARK(BM_ImportParse100MB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::core);
}
