// Reading session files for import: 100 MB of Claude Code JSON lines through
// the reader script on its own thread, then storing the chat it gives on a
// loopback service and opening it as the import does. Reports the throughput and the longest stretch the main
// thread's event loop went without a turn meanwhile (the window stays
// responsive when that is under one frame, 16 ms).
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "bench_main.h"
#include "chat/markdown_document.h"
#include "chat/message_row.h"
#include "chat/transcript.h"
#include "design/anim.h"
#include "engine/chat_session.h"
#include "engine/session_script.h"
#include "service/api.h"
#include "service/paths.h"
#include "state/store.h"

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

// The longest stretch the main thread's event loop went without a turn
// while it runs `loop`, which the work quits.
class MainGapWatch {
public:
    MainGapWatch() {
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            worstMs_ = std::max(worstMs_, sinceTick_.nsecsElapsed() / 1e6);
            sinceTick_.restart();
        });
    }
    void run(QEventLoop& loop) {
        sinceTick_.start();
        tick_.start();
        loop.exec();
        tick_.stop();
    }
    double worstMs() const { return worstMs_; }

private:
    QElapsedTimer sinceTick_;
    QTimer tick_;
    double worstMs_ = 0;
};

void BM_ImportParse100MB(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = sessionFile(dir, 100'000'000);
    const qint64 size = QFileInfo(path).size();
    SessionScript::shared()
        .parse(QStringLiteral("[]"))
        .waitForFinished();  // the engine is made once, outside the timing
    MainGapWatch gaps;
    for (auto _ : state) {
        QFutureWatcher<ParsedFile> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcher<ParsedFile>::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(SessionScript::shared().parseFile(path));
        gaps.run(loop);
        const ParsedFile r = watcher.result();
        if (r.records.size() != 1) state.SkipWithError("the file gave no chat");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["max_main_gap_ms"] = gaps.worstMs();
}
BENCHMARK(BM_ImportParse100MB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A file of `bytes` made of `piece` over and over, after `head`.
QString repeatedFile(const QTemporaryDir& dir, const QByteArray& head, const QByteArray& piece, qint64 bytes) {
    const QString path = dir.filePath(QStringLiteral("shape.jsonl"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(head);
    const QByteArray block = piece.repeated(std::max<qsizetype>(1, (1 << 20) / piece.size()));
    for (qint64 written = head.size(); written < bytes; written += block.size()) f.write(block);
    return path;
}

// A first line that is no JSON sends the file whole to the script.
const QByteArray kNotJson = "# exported session\n";
const QByteArray kSessionLine =
    R"({"type":"user","uuid":"u","sessionId":"bench","message":{"role":"user","content":"Hello there"}})"
    "\n";

// 10 MB of blank lines through each reader: only them (arg 0), or three after
// every line of a session (arg 1), read in batches; the same after a first
// line that is no JSON (args 2 and 3), read whole. Blank lines hold nothing,
// so they should cost no more than reading their bytes, either way.
void BM_ImportBlankLines10MB(benchmark::State& state) {
    QTemporaryDir dir;
    const bool session = state.range(0) % 2 == 1, whole = state.range(0) >= 2;
    const QByteArray blank = "\n  \r\n\t\n";
    const QString path = repeatedFile(dir, whole ? kNotJson : QByteArray(), session ? kSessionLine + blank : blank,
                                      10'000'000);
    const qint64 size = QFileInfo(path).size();
    SessionScript::shared().parse(QStringLiteral("[]")).waitForFinished();
    for (auto _ : state) {
        const ParsedFile r = SessionScript::shared().parseFile(path).result();
        if (r.records.size() != (session ? 1 : 0)) state.SkipWithError("unexpected chats");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_ImportBlankLines10MB)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Lines of other shapes through each reader, at two sizes, so that the
// throughput shows whether the time grows with the file alone: lines of
// 1 MB (shape 0) and many short lines (shape 1), read in batches (0) or
// whole (1).
void BM_ImportLineShapes(benchmark::State& state) {
    QTemporaryDir dir;
    const bool longLines = state.range(0) == 0, whole = state.range(1) == 1;
    const qint64 bytes = state.range(2) << 20;
    const QByteArray piece =
        longLines ? R"({"type":"user","uuid":"u","sessionId":"bench","message":{"role":"user","content":")" +
                        QByteArray("A long pasted text. ").repeated(50'000) + "\"}}\n"
                  : QByteArray(R"({"type":"progress","n":1})"
                               "\n");
    const QString path = repeatedFile(dir, (whole ? kNotJson : QByteArray()) + kSessionLine, piece, bytes);
    const qint64 size = QFileInfo(path).size();
    SessionScript::shared().parse(QStringLiteral("[]")).waitForFinished();
    for (auto _ : state) {
        const ParsedFile r = SessionScript::shared().parseFile(path).result();
        if (r.records.size() != 1) state.SkipWithError("the file gave no chat");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_ImportLineShapes)
    ->ArgsProduct({{0, 1}, {0, 1}, {10, 20}})
    ->ArgNames({"short", "whole", "MB"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A service that takes every request whole and answers {} — on a thread of
// its own, so that its work never shows as the main thread's.
class Sink {
public:
    Sink() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 4);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~Sink() {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    int port() const { return port_; }
    qint64 received() const { return received_; }
    // What every request is answered with (JSON).
    void setReply(QByteArray body) { reply_ = std::move(body); }

private:
    void serve() {
        for (;;) {
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            QByteArray head;
            char buf[1 << 16];
            qint64 body = -1, got = 0;
            for (;;) {
                const ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0) break;
                if (body < 0) {
                    head.append(buf, n);
                    const qsizetype end = head.indexOf("\r\n\r\n");
                    if (end < 0) continue;
                    const qsizetype at = head.toLower().indexOf("content-length:");
                    body = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                    got = head.size() - end - 4;
                } else {
                    got += n;
                }
                if (got >= body) break;
            }
            received_ = got;
            const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                     QByteArray::number(reply_.size()) + "\r\nConnection: close\r\n\r\n" + reply_;
            for (qsizetype sent = 0; sent < reply.size();) {
                const ssize_t n = write(c, reply.constData() + sent, reply.size() - sent);
                if (n <= 0) break;
                sent += n;
            }
            close(c);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<qint64> received_ = 0;
    QByteArray reply_ = "{}";
    std::thread thread_;
};

// The chat of a 100 MB session stored on the service, as the import run
// stores it: the body is put together and sent while the window goes on.
void BM_ImportStore100MB(benchmark::State& state) {
    QTemporaryDir dir;
    const ParsedFile parsed = SessionScript::shared().parseFile(sessionFile(dir, 100'000'000)).result();
    if (parsed.records.size() != 1) return state.SkipWithError("the file gave no chat");
    const ImportedChat& chat = parsed.records[0];
    Sink sink;
    API api(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(sink.port())));
    MainGapWatch gaps;
    for (auto _ : state) {
        QEventLoop loop;
        bool failed = false;
        auto store = [&]() -> QCoro::Task<void> {
            try {
                co_await api.putChatText(chat.value(QLatin1StringView("id")).toString(), QStringLiteral("Bench"), 1.0,
                                         2.0, chat.messages);
            } catch (...) {
                failed = true;
            }
            loop.quit();
        };
        auto task = store();
        gaps.run(loop);
        if (failed) state.SkipWithError("the service did not take the chat");
    }
    state.SetBytesProcessed(state.iterations() * chat.messages.size());
    state.counters["max_main_gap_ms"] = gaps.worstMs();
}
BENCHMARK(BM_ImportStore100MB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Opening the chat of a 100 MB session as the import run does once it is
// stored: the service's reply read, the entries made into messages, the
// transcript laid out at its end with the answer's text shown, and painted.
void BM_ImportOpen100MB(benchmark::State& state) {
    QTemporaryDir dir;
    const ParsedFile parsed = SessionScript::shared().parseFile(sessionFile(dir, 100'000'000)).result();
    if (parsed.records.size() != 1) return state.SkipWithError("the file gave no chat");
    Sink sink;
    sink.setReply(R"({"id":"bench","title":"Bench","created":1,"messages":)" + parsed.records[0].messages + "}");
    Paths::setRootForTests(dir.path());
    API::resetSharedForTests(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(sink.port())));
    AnimClock::setInstant(true);
    Store store;
    Transcript view(store);
    view.resize(1180, 900);
    view.show();
    MainGapWatch gaps;
    for (auto _ : state) {
        // Done once the answer's text is shown (its parse runs elsewhere).
        QEventLoop loop;
        QTimer done;
        QObject::connect(&done, &QTimer::timeout, &loop, [&] {
            if (store.session().load() == ChatSession::Load::failed) return loop.quit();
            if (store.session().load() != ChatSession::Load::ready || store.messages().isEmpty()) return;
            const MessageRow* row = view.row(store.messages().last().id);
            if (row && row->document() && row->document()->blockCount() > 0) loop.quit();
        });
        done.start(5);
        auto task = store.session().open(QStringLiteral("bench"));
        gaps.run(loop);
        view.settle();
        QImage frame(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        view.viewport()->render(&frame);
        if (store.session().load() != ChatSession::Load::ready) state.SkipWithError("the chat did not open");
        state.counters["messages"] = store.messages().size();
    }
    state.counters["max_main_gap_ms"] = gaps.worstMs();
}
BENCHMARK(BM_ImportOpen100MB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::views);
}
