// A long session in one window: the real window, signed in against the
// service double on loopback, is given messages typed through it and sent
// with Return, a new chat opened with Ctrl+N every 25 of them. Each answer
// streams in, is typed out and the chat saved before the next is typed.
// After every chat it prints the process's resident memory (rss) and what
// the allocator holds in use (heap); the counters give the first chat's, the
// last chat's and the largest (rss_growth_pct: the largest against the first
// chat's). The animation clock runs as it does for a user, so the resting
// screens and the reveals draw what they draw. The double's record of
// requests is emptied after every message: its memory is not the window's.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <malloc.h>

#include "bench_main.h"
#include "chat/composer_field.h"
#include "chat/transcript.h"
#include "design/theme.h"
#include "engine/chat_session.h"
#include "service/api.h"
#include "service/paths.h"
#include "state/store.h"
#include "support/service_double.h"
#include "window/tavlen_app.h"

using namespace tavlen;

namespace {

constexpr int kPerChat = 25;
// No turn of a loopback session takes this long, even on a loaded machine.
constexpr int kTurnMs = 60000;

double rssMib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& l : status.readAll().split('\n'))
        if (l.startsWith("VmRSS:")) return l.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double heapMib() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

using ::turnUntil;
bool turnUntil(const std::function<bool()>& done) {
    return ::turnUntil(done, kTurnMs);
}

QByteArray event(const QJsonObject& o) {
    return "data: " + QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n\n";
}

// An answer of a few paragraphs, a list and a code block, different for
// every message, in a few streamed pieces.
Answer answerFor(int n) {
    const QStringList pieces{
        QStringLiteral("Ответ номер %1. Вот что можно сказать об этом вопросе: ").arg(n),
        QStringLiteral("сначала главное, потом подробности.\n\n- первый пункт %1\n- второй пункт\n\n").arg(n * 7),
        QStringLiteral("```python\nfor i in range(%1):\n    print(i * %2)\n```\n\n").arg(n).arg(n + 3),
        QStringLiteral("Итого: **%1** строк, и *это* всё, что нужно знать.").arg(n * 3),
    };
    QList<QByteArray> chunks;
    for (const QString& p : pieces)
        chunks << event({{"type", "content_block_delta"},
                         {"index", 0},
                         {"delta", QJsonObject{{"type", "text_delta"}, {"text", p}}}});
    chunks << event({{"type", "message_delta"}, {"delta", QJsonObject{{"stop_reason", "end_turn"}}}})
           << event({{"type", "message_stop"}});
    Answer a = Answer::stream(chunks);
    a.chunkDelayMs = 2;
    return a;
}

// The service: an account with a scope, two models, the chats saved so far
// in its list, every answer streamed, every save taken.
struct Service {
    ServiceDouble svc;
    int answers = 0;
    int saves = 0;
    QJsonArray chats;

    Service() {
        svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":5000,"scope":"u1"})")));
        svc.on("GET", "/api/models",
               Answer::json(200, QByteArray(R"({"data":[{"id":"claude-sonnet-5-5"},{"id":"gpt-5.5"}]})")));
        svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":""})")));
        svc.on("GET", "/api/chats",
               [this](const RecordedRequest&) { return Answer::json(200, QJsonObject{{"items", chats}}); });
        svc.on("POST", "/api/messages", [this](const RecordedRequest&) { return answerFor(++answers); });
        svc.onPrefix("PUT", "/api/chats/", [this](const RecordedRequest& r) {
            ++saves;
            const QString id = QString::fromUtf8(r.pathOnly().mid(int(qstrlen("/api/chats/"))));
            const QString title = r.json().value("title").toString();
            bool known = false;
            for (const QJsonValue& c : std::as_const(chats)) known = known || c.toObject().value("id") == id;
            if (!known) chats.prepend(QJsonObject{{"id", id}, {"title", title}});
            return Answer::json(200, "{}");
        });
    }
};

ComposerField* shownField(QWidget* window) {
    for (ComposerField* f : window->findChildren<ComposerField*>())
        if (f->isVisible()) return f;
    return nullptr;
}

bool revealing(QWidget* window) {
    for (Transcript* t : window->findChildren<Transcript*>())
        if (t->isVisible() && t->revealing()) return true;
    return false;
}

void LongSession(benchmark::State& state) {
    const int messages = int(state.range(0));
    QTemporaryDir home;
    Paths::setRootForTests(home.path());
    Service service;
    API::resetSharedForTests(service.svc.origin());
    Theme::instance().apply();
    QList<double> rss, heap;
    for (auto _ : state) {
        Store store;
        TavlenApp window(store);
        window.start();
        window.show();
        if (!turnUntil([&] { return store.phase() == Store::Phase::signedIn && shownField(&window); })) {
            state.SkipWithError("the window never signed in");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        for (int n = 0; n < messages; ++n) {
            if (n > 0 && n % kPerChat == 0) {
                QTest::keyClick(window.windowHandle(), Qt::Key_N, Qt::ControlModifier);
                if (!turnUntil([&] { return store.messages().isEmpty() && shownField(&window); })) {
                    state.SkipWithError("no new chat came");
                    return;
                }
            }
            ComposerField* field = shownField(&window);
            QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, field->viewport()->rect().center());
            for (const QChar c : QStringLiteral("Вопрос %1: как это устроено?").arg(n + 1)) {
                QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
            const int saves = service.saves;
            QTest::keyClick(field, Qt::Key_Return);
            if (!turnUntil([&] { return !store.running() && service.saves > saves && !revealing(&window); })) {
                state.SkipWithError("a turn never ended");
                return;
            }
            service.svc.clearRequests();
            if ((n + 1) % kPerChat == 0) {
                turnUntil([] { return false; }, 300);
                rss << rssMib();
                heap << heapMib();
                std::fprintf(stderr, "after %3d messages: rss %.1f MiB, heap %.1f MiB\n", n + 1, rss.last(),
                             heap.last());
            }
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (service.answers != messages || service.chats.size() != (messages + kPerChat - 1) / kPerChat)
            state.SkipWithError("not every message was answered and saved");
    }
    if (rss.isEmpty()) return;
    state.counters["rss_MiB_first"] = rss.first();
    state.counters["rss_MiB_last"] = rss.last();
    state.counters["heap_MiB_first"] = heap.first();
    state.counters["heap_MiB_last"] = heap.last();
    state.counters["rss_MiB_max"] = *std::max_element(rss.begin(), rss.end());
    state.counters["rss_growth_pct"] = 100.0 * (*std::max_element(rss.begin(), rss.end()) / rss.first() - 1);
}

BENCHMARK(LongSession)->Arg(300)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::views);
}
