// Speed of the transcript as the reader sees it: one reveal tick of a
// streaming answer with its paint, opening a long chat at its end, and
// scrolling it from end to start. Each reports its median and 99th
// percentile (and the slowest frame where frames count).
#include "bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "service/paths.h"
#include "chat/md_chars.h"
#include "chat/message_row.h"
#include "chat/reveal.h"
#include "chat/transcript.h"
#include "design/anim.h"
#include "design/fonts.h"
#include "state/store.h"

using namespace tavlen;

namespace {

// Repeats the sample until it is at least `size` UTF-16 units long, then cuts it to exactly that,
// so the text may stop in the middle of a word or of its markup.
QString prose(qsizetype size) {
    const QString piece = QStringLiteral(
        "## Раздел\n\n"
        "Абзац с **жирным**, *курсивом*, `кодом` и [ссылкой](https://tavlen.example/docs). "
        "A second sentence in English with __strong__ text.\n\n"
        "- пункт списка с `inline` кодом\n  - вложенный пункт\n1. первый\n2. второй\n\n"
        "> цитата\n\n");
    QString out;
    while (out.size() < size) out += piece;
    return out.first(size);
}

// The code fence is left open, so the text ends inside a code block of 1,500 lines. A reveal point
// 200 characters before the end therefore falls in the last five or so of those lines, not in the
// prose.
QString withLongCode(qsizetype size) {
    QString text = prose(size) + QStringLiteral("\n\n```cpp\n");
    for (int i = 0; i < 1500; ++i) text += QStringLiteral("    int value%1 = compute(%1); // step\n").arg(i);
    return text;
}

// Every fifth message (0, 5, 10 and so on) carries a closed code block. Whole sentences are added
// until 1,500 units are reached, so a message runs over by less than one sentence.
QString longMessage(int i) {
    QString s = QStringLiteral("Сообщение %1. ").arg(i);
    if (i % 5 == 0)
        s += QStringLiteral("Пример:\n\n```python\ndef f(x):\n    return x * %1  # коммент\n```\n\n").arg(i);
    while (s.size() < 1500)
        s += QStringLiteral("Обычное предложение ответа, чтобы абзац переносился на несколько строк. ");
    return s;
}

Message make(const QString& id, Message::Role role, const QString& text, bool streaming = false) {
    Message m;
    m.id = id;
    m.role = role;
    m.text = text;
    m.streaming = streaming;
    if (role == Message::Role::assistant) m.model = QStringLiteral("claude-sonnet-5-5");
    return m;
}

// The paths are pointed at the temporary folder before the Store is made. `root` is declared first
// so that it is destroyed last, after the Store.
struct Env {
    QTemporaryDir root;
    std::unique_ptr<Store> store;
    Env() {
        Paths::setRootForTests(root.path());
        store = std::make_unique<Store>();
    }
};

// Sorts the caller's samples in place, so their order in time is lost. The 99th percentile is the
// element at size * 99 / 100: of 200 samples that is index 198, the second slowest.
void report(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
}

// One reveal tick of the last answer: pace, prefix, incremental parse,
// layout of the changed blocks, follow, and the paint of the visible area.
void BM_TranscriptRevealTick(benchmark::State& state) {
    Env env;
    AnimClock::setInstant(false);
    AnimClock::setManualTime(1000.0);
    const QString text = withLongCode(state.range(0));
    // Counted by MdChars rather than by the string's size, to compare with the reveal's own
    // character counts below.
    const qint64 total = MdChars::count(text);
    const qint64 lag = 200;
    QList<Message> list;
    for (int i = 0; i < 20; ++i)
        list << make(QStringLiteral("u%1").arg(i), Message::Role::user, QStringLiteral("Вопрос %1").arg(i))
             << make(QStringLiteral("a%1").arg(i), Message::Role::assistant, longMessage(i));
    list << make("live", Message::Role::assistant, text, true);
    env.store->setMessages(list);
    Transcript view(*env.store);
    view.resize(1180, 900);
    view.show();
    view.reveals().state("live").begin(false);
    view.reveals().state("live").setShownForTests(total - lag);
    // The jump to 200 characters before the end is taken in here, so the first sample does not pay
    // for parsing and laying out the whole text.
    view.revealTick();
    view.settle();
    QImage frame(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        view.revealTick();
        view.viewport()->render(&frame);
        ms.push_back(t.nsecsElapsed() / 1e6);
        // Within 10 characters of the end the reveal is set back to 200 before it, and one
        // unmeasured tick absorbs the jump. The samples thus keep to the tail of the text however
        // many iterations run.
        if (view.row("live")->revealedChars() >= total - 10) {
            state.PauseTiming();
            view.reveals().state("live").setShownForTests(total - lag);
            view.revealTick();
            state.ResumeTiming();
        }
    }
    report(state, ms);
    // The clock is shared by the whole process, so the benchmarks that follow must not inherit the
    // fixed time.
    AnimClock::setManualTime(std::nullopt);
}
// The argument is the length of the prose alone; the same long code block follows it in each case.
BENCHMARK(BM_TranscriptRevealTick)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Questions take the text of the next number, so their code blocks fall in other pairs (4, 9) than
// those of the answers (0, 5). The cut at 300 comes after the closing fence.
QList<Message> longChat() {
    QList<Message> list;
    for (int i = 0; i < 1000; ++i)
        list << make(QStringLiteral("u%1").arg(i), Message::Role::user, longMessage(i + 1).left(300))
             << make(QStringLiteral("a%1").arg(i), Message::Role::assistant, longMessage(i));
    return list;
}

// Opening a chat of 2,000 messages: the transcript is made, shown and its
// last screen painted.
void BM_TranscriptOpenLongChat(benchmark::State& state) {
    Env env;
    AnimClock::setInstant(true);
    env.store->setMessages(longChat());
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        Transcript view(*env.store);
        view.resize(1180, 900);
        view.show();
        view.settle();
        QImage frame(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        view.viewport()->render(&frame);
        ms.push_back(t.nsecsElapsed() / 1e6);
        // Hiding is left out of both timings. The view's destruction comes after the resume, so it
        // counts in the library's time but not in `ms`.
        state.PauseTiming();
        view.hide();
        state.ResumeTiming();
    }
    report(state, ms);
}
// With five samples the 99th percentile is index 4, the same as the maximum.
BENCHMARK(BM_TranscriptOpenLongChat)->Unit(benchmark::kMillisecond)->Iterations(5);

// Scrolling the same chat from its end to its start, 90 points a frame (a
// brisk wheel), each frame laid out as needed and painted.
void BM_TranscriptScrollToStart(benchmark::State& state) {
    Env env;
    AnimClock::setInstant(true);
    env.store->setMessages(longChat());
    std::vector<double> ms;
    for (auto _ : state) {
        Transcript view(*env.store);
        view.resize(1180, 900);
        view.show();
        view.settle();
        QImage frame(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        int frames = 0;
        // The last step may ask for a position below zero (40 - 90 = -50), which ends the loop as
        // zero does.
        while (view.scrollTop() > 0) {
            QElapsedTimer t;
            t.start();
            view.setScrollTop(view.scrollTop() - 90);
            view.viewport()->render(&frame);
            ms.push_back(t.nsecsElapsed() / 1e6);
            ++frames;
        }
        state.counters["frames"] = frames;
    }
    report(state, ms);
}
// One pass is enough, as each frame adds its own sample; the library's time covers the whole pass,
// with the making of the view.
BENCHMARK(BM_TranscriptScrollToStart)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::views);
}
