// «Стоп» and the keys while an answer pours: the real window, signed in
// against the service double on loopback, is sent a message whose answer
// pours as fast as the socket takes it, in one of the shapes of
// answer_shapes.h, asked as a chat (mode 0) or with a repository open, of
// the agent (mode 1). Once `chars` characters of it are shown, a key is
// put in the window's queue as the window system puts one, then a press
// and release of «Стоп». Reports key_ms (from the key to the composer
// painted with it), stop_ms (from the click to the connection closed, as
// the service sees it) and stall_ms (the longest the main thread went
// without turning its event loop while the answer poured, timed by a
// timer that asks every 5 ms; after_stop_stall_ms the same from the click
// until the stopped answer is kept and half a second more). Each must stay
// small at any length: within 100 ms for a key and 1 s for «Стоп» at 30
// million characters.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "support/answer_shapes.h"
#include "bench_main.h"
#include "chat/bottom_composer.h"
#include "chat/composer.h"
#include "chat/composer_field.h"
#include "chat/send_button.h"
#include "design/theme.h"
#include "engine/workspace.h"
#include "service/api.h"
#include "service/paths.h"
#include "state/store.h"
#include "support/service_double.h"
#include "window/tavlen_app.h"

using namespace tavlen;

namespace {

QByteArray textEvent(const QString& text) {
    const QJsonObject o{{"type", "content_block_delta"},
                        {"index", 0},
                        {"delta", QJsonObject{{"type", "text_delta"}, {"text", text}}}};
    return "data: " + QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n\n";
}

// The shape's start, then its piece eight times an event, without end.
Answer pouring(const AnswerShape& shape) {
    Answer a = Answer::unendingEvents();
    a.endlessStart = ": endless\n" + (*shape.start ? textEvent(QString::fromUtf8(shape.start)) : QByteArray());
    a.endlessItem = textEvent(QString::fromUtf8(shape.piece).repeated(8));
    return a;
}

ComposerField* shownField(QWidget* window) {
    for (ComposerField* f : window->findChildren<ComposerField*>())
        if (f->isVisible()) return f;
    return nullptr;
}

SendButton* shownSend(QWidget* window) {
    for (BottomComposer* b : window->findChildren<BottomComposer*>())
        if (b->isVisible()) return b->composer()->sendButton();
    return nullptr;
}

// The longest the event loop went without coming back to a timer asked
// every 5 ms.
class StallClock : public QObject {
public:
    StallClock() {
        timer_.setInterval(5);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            longest_ = std::max(longest_, since_.nsecsElapsed() / 1e6);
            since_.restart();
        });
        since_.start();
        timer_.start();
    }
    double longest() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    double longest_ = 0;
};

// Tells when a widget was painted.
class PaintSeen : public QObject {
public:
    explicit PaintSeen(QWidget* w) { w->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) seen = true;
        return false;
    }
};

void Pouring(benchmark::State& state) {
    const qsizetype chars = state.range(0);
    const AnswerShape& shape = kAnswerShapes[state.range(1)];
    const bool agent = state.range(2) != 0;
    state.SetLabel(QStringLiteral("%1 %2").arg(shape.name, agent ? "agent" : "chat").toStdString());
    QTemporaryDir home;
    Paths::setRootForTests(home.path());
    ServiceDouble svc;
    svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":5000,"scope":"u1"})")));
    svc.on("GET", "/api/models", Answer::json(200, QByteArray(R"({"data":[{"id":"claude-sonnet-5-5"}]})")));
    svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":""})")));
    svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
    svc.onPrefix("PUT", "/api/chats/", [](const RecordedRequest&) { return Answer::json(200, "{}"); });
    svc.on("POST", "/api/messages", pouring(shape));
    API::resetSharedForTests(svc.origin());
    Theme::instance().apply();
    for (auto _ : state) {
        Store store;
        TavlenApp window(store);
        window.start();
        window.resize(1180, 780);
        window.show();
        if (!turnUntil([&] { return store.phase() == Store::Phase::signedIn && shownField(&window); }, 60000)) {
            state.SkipWithError("the window never signed in");
            return;
        }
        if (agent) {
            store.workspace().setRepo(RepoSel{"acme", "site", "main", "main"});
            store.workspace().setPaths({"README.md"});
        }
        ComposerField* field = shownField(&window);
        field->setFocus();
        QTest::keyClicks(field, "Hi");
        QTest::keyClick(field, Qt::Key_Return);
        auto shownChars = [&] { return store.messages().isEmpty() ? 0 : store.messages().last().text.size(); };
        StallClock stalls;
        if (!turnUntil([&] { return store.running() && shownChars() >= chars; }, 600000)) {
            state.SkipWithError("the answer never came that far");
            return;
        }
        const double stall = stalls.longest();

        // A key as the window system sends one: through the queue.
        field = shownField(&window);
        PaintSeen painted(field->viewport());
        QElapsedTimer key;
        key.start();
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x"));
        turnUntil([&] { return field->draft().endsWith(QLatin1Char('x')) && painted.seen; }, 60000);
        const double keyMs = key.nsecsElapsed() / 1e6;

        SendButton* stop = shownSend(&window);
        const QPointF at = QRectF(stop->rect()).center();
        StallClock after;
        QElapsedTimer click;
        click.start();
        QCoreApplication::postEvent(
            stop, new QMouseEvent(QEvent::MouseButtonPress, at, stop->mapToGlobal(at), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            stop, new QMouseEvent(QEvent::MouseButtonRelease, at, stop->mapToGlobal(at), Qt::LeftButton,
                                  Qt::NoButton, Qt::NoModifier));
        turnUntil([&] { return svc.endlessWriting() == 0; }, 600000);
        const double stopMs = click.nsecsElapsed() / 1e6;
        turnUntil([&] { return !store.running(); }, 600000);
        turnUntil([] { return false; }, 500);
        state.counters["key_ms"] = keyMs;
        state.counters["stop_ms"] = stopMs;
        state.counters["stall_ms"] = stall;
        state.counters["after_stop_stall_ms"] = after.longest();
        state.counters["chars_M"] = double(store.messages().last().text.size()) / 1e6;
        svc.clearRequests();
    }
}

}  // namespace

BENCHMARK(Pouring)
    ->ArgsProduct({{1'000'000, 10'000'000, 30'000'000},
                   benchmark::CreateDenseRange(0, int(std::size(kAnswerShapes)) - 1, 1),
                   {0, 1}})
    ->ArgNames({"chars", "shape", "agent"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::views);
}
