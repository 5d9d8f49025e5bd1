// Speed of the answer text pipeline: block parsing, inline parsing, code
// highlighting and one streaming reveal step, at growing sizes.
#include "support/answer_shapes.h"
#include "bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>

#include "chat/code_block.h"
#include "chat/highlighter.h"
#include "chat/markdown_document.h"
#include "design/fonts.h"
#include "chat/markdown_inline.h"
#include "chat/markdown_parser.h"
#include "chat/md_chars.h"
#include "chat/reveal.h"
#include "service/shared_text.h"

using namespace tavlen;

namespace {

// A mixed answer: headings, paragraphs with inline markup (Latin and
// Cyrillic), lists, a quote and code blocks, repeated to the size asked.
QString answer(qsizetype size) {
    const QString piece = QStringLiteral(
        "## Раздел\n\n"
        "Первый абзац с **жирным**, *курсивом*, `кодом` и [ссылкой](https://tavlen.example/docs). "
        "A second sentence in English with __strong__ text and a ~~strike~~.\n"
        "Продолжение абзаца на второй строке.\n\n"
        "- пункт списка с `inline` кодом\n"
        "  - вложенный пункт\n"
        "1. первый\n2. второй\n\n"
        "> цитата в две\n> строки\n\n"
        "```ts\n"
        "export function parse(raw: string): unknown {\n"
        "  try { return JSON.parse(raw) } catch { return null } // bad input\n"
        "}\n"
        "```\n\n");
    QString out;
    out.reserve(size + piece.size());
    while (out.size() < size) out += piece;
    return out.first(size);
}

// An answer of one paragraph: words and nothing else, on one line.
QString paragraph(qsizetype size) {
    const QString piece = QStringLiteral("Слово за словом, a word after a word, ");
    QString out;
    out.reserve(size + piece.size());
    while (out.size() < size) out += piece;
    return out.first(size);
}

QString code(qsizetype size) {
    const QString piece = QStringLiteral(
        "def handle(request, *args, **kwargs):\n"
        "    \"\"\"Serve one request.\"\"\"  # comment here\n"
        "    if request.method == 'POST' and not request.user.is_anonymous:\n"
        "        total = sum(x * 0x10 for x in range(1_000))\n"
        "        return JsonResponse({'ok': True, 'total': total, \"value\": None})\n"
        "    return render(request, `template`, context=self.build(args))\n");
    QString out;
    out.reserve(size + piece.size());
    while (out.size() < size) out += piece;
    return out.first(size);
}

void BM_ParseBlocks(benchmark::State& state) {
    const QString text = answer(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(MarkdownParser::parse(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ParseBlocks)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// One long paragraph split into blocks, each cut read for where no
// construct is open: plain words, and a "*" opening every sentence.
void BM_ParseParagraph(benchmark::State& state) {
    QString text = paragraph(state.range(0));
    if (state.range(1)) text.replace(QStringLiteral("Слово"), QStringLiteral("*Слово"));
    for (auto _ : state) benchmark::DoNotOptimize(MarkdownParser::parse(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ParseParagraph)
    ->Args({1 << 20, 0})
    ->Args({10 << 20, 0})
    ->Args({10 << 20, 1})
    ->ArgNames({"chars", "opened"})
    ->Unit(benchmark::kMillisecond);

// Blocks and the inline markup of every block: the whole text model.
void BM_ParseBlocksAndInline(benchmark::State& state) {
    const QString text = answer(state.range(0));
    for (auto _ : state) {
        const auto blocks = MarkdownParser::parse(text);
        for (const MarkdownBlock& b : blocks)
            if (b.kind != MarkdownBlock::Kind::code && b.kind != MarkdownBlock::Kind::rule)
                benchmark::DoNotOptimize(MarkdownInline::parse(b));
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ParseBlocksAndInline)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_InlineHostile(benchmark::State& state) {
    const char ch = "*[`_"[state.range(0)];
    const QString text =
        QString(50000, QLatin1Char(ch)) + QStringLiteral("a*b[c](d)`e`") + QString(50000, QLatin1Char(ch));
    for (auto _ : state) benchmark::DoNotOptimize(MarkdownInline::parse(text));
}
BENCHMARK(BM_InlineHostile)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_Highlight(benchmark::State& state) {
    const QString text = code(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Highlighter::highlight(text, QStringLiteral("python")));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_Highlight)->Arg(200 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// One reveal tick of a streaming answer whose last block is a long code
// block: pace, prefix, incremental block parse and the changed block's
// inline or code model. It must not grow with the answer's length.
void BM_RevealTickModel(benchmark::State& state) {
    QString text = answer(state.range(0)) + QStringLiteral("```cpp\n");
    for (int i = 0; i < 1500; ++i) text += QStringLiteral("    int value%1 = compute(%1); // step\n").arg(i);
    RevealState reveal;
    reveal.begin(false);
    MarkdownParser parser;
    // Bring the reveal to the point where it trails the text by a little.
    const qint64 total = MdChars::count(text);
    reveal.setShownForTests(total - 20000);
    for (auto _ : state) {
        reveal.tick(text, false);
        const auto& blocks = parser.update(SharedText::part(text, 0, reveal.units(text)), true);
        for (size_t i = parser.unchangedCount(); i < blocks.size(); ++i) {
            if (blocks[i].kind == MarkdownBlock::Kind::code)
                benchmark::DoNotOptimize(Highlighter::highlight(blocks[i].text, blocks[i].lang));
            else
                benchmark::DoNotOptimize(MarkdownInline::parse(blocks[i]));
        }
        if (reveal.shown() >= total - 10) reveal.setShownForTests(total - 20000);
    }
}
BENCHMARK(BM_RevealTickModel)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One reveal frame: the reveal counts what came, the document reads the
// revealed length of the text it holds, lays out what of it is in view and
// near (as the transcript asks of a document that defers), and the end in
// view is painted.
void revealFrame(RevealState& reveal, MarkdownDocument& doc, const QString& text, QImage& frame,
                 qint64 most = RevealState::kFrameChars) {
    reveal.tick(text, false, most);
    doc.setText(text, reveal.units(text), true);
    doc.layoutRange(doc.height() - 1.5 * frame.height(), doc.height(), doc.height() - frame.height());
    QPainter p(&frame);
    const qreal top = std::max<qreal>(0, doc.height() - frame.height());
    doc.paint(&p, QPointF(20, -top), QRectF(0, 0, frame.width(), frame.height()));
}

// A reveal that has shown `shown` characters of `text`, the document that
// holds them (a deferring one lays out only what is in view and near, as
// the transcript's does) and the frame the end is painted in.
struct RevealAt {
    RevealState reveal;
    MarkdownDocument doc{16};
    QImage frame{760, 900, QImage::Format_ARGB32_Premultiplied};
    RevealAt(const QString& text, qint64 shown, bool deferred) {
        reveal.begin(false);
        reveal.setShownForTests(shown);
        doc.setDeferred(deferred);
        doc.setWidth(720);
        doc.setText(text, reveal.units(text), deferred);
    }
};

// One whole reveal tick as the transcript runs it: pace, prefix, incremental
// parse, layout of the changed blocks, and paint of the visible end of the
// answer. Reports the median and the 99th percentile of the ticks.
void BM_RevealTickDocument(benchmark::State& state) {
    QString text = answer(state.range(0)) + QStringLiteral("```cpp\n");
    for (int i = 0; i < 1500; ++i) text += QStringLiteral("    int value%1 = compute(%1); // step\n").arg(i);
    const qint64 total = MdChars::count(text);
    const qint64 lag = state.range(1);
    RevealAt at(text, total - lag, false);
    auto& [reveal, doc, frame] = at;
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        revealFrame(reveal, doc, text, frame);
        ms.push_back(t.nsecsElapsed() / 1e6);
        if (reveal.shown() >= total - 10) {
            state.PauseTiming();
            reveal.setShownForTests(total - lag);
            doc.setText(text, reveal.units(text), false);
            state.ResumeTiming();
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}
BENCHMARK(BM_RevealTickDocument)
    ->Args({2000, 200})
    ->Args({20000, 200})
    ->Args({100000, 200})
    ->Args({100000, 20000})
    ->Unit(benchmark::kMicrosecond);

// Laying out a whole long answer at once (an opened chat).
void BM_DocumentFullLayout(benchmark::State& state) {
    const QString text = answer(state.range(0));
    for (auto _ : state) {
        MarkdownDocument doc(16);
        doc.setWidth(720);
        doc.setText(text);
        benchmark::DoNotOptimize(doc.height());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_DocumentFullLayout)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// One frame of an answer that arrives faster than the window draws: the
// pieces that came since the last frame (64 of 8 characters) are added to
// the answer and its document takes the longer text, as the help panel does
// on each showing, then the end in view is painted. Only the open block at
// the end is parsed and laid out again (of one endless paragraph, its last
// piece), so a frame costs about the same at 10 KB and at megabytes of
// answer. The text itself grows outside the timing: it is the connection's,
// not the document's. The second argument: 1 for an answer of one paragraph.
void streamFrames(benchmark::State& state, const QString& start, const QString& more) {
    constexpr int kPieces = 64;
    constexpr int kPiece = 8;
    MarkdownDocument doc(16);
    doc.setDeferred(true);
    doc.setWidth(720);
    QString text = start;
    text.reserve(start.size() + more.size());
    doc.setText(text);
    QImage frame(760, 900, QImage::Format_ARGB32_Premultiplied);
    qsizetype at = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        if (at + kPieces * kPiece > more.size()) {
            text = start;
            text.reserve(start.size() + more.size());
            doc.setText(text);
            at = 0;
        }
        for (int i = 0; i < kPieces; ++i, at += kPiece) text += QStringView(more).sliced(at, kPiece);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        doc.setText(text, true);
        QPainter p(&frame);
        const qreal top = std::max<qreal>(0, doc.height() - frame.height());
        doc.paint(&p, QPointF(20, -top), QRectF(0, 0, frame.width(), frame.height()));
        p.end();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void BM_StreamBatch(benchmark::State& state) {
    const bool one = state.range(1) != 0;
    streamFrames(state, one ? paragraph(state.range(0)) : answer(state.range(0)),
                 one ? paragraph(256 << 10) : answer(256 << 10));
}
BENCHMARK(BM_StreamBatch)
    ->Args({10 << 10, 0})
    ->Args({1 << 20, 0})
    ->Args({10 << 10, 1})
    ->Args({10 << 20, 1})
    ->ArgNames({"chars", "one_paragraph"})
    ->Unit(benchmark::kMicrosecond);

// One frame of an answer as it streams in, in every shape and at lengths
// from 10 K to 30 M characters: the pieces that came since the last frame
// (64 of 10 characters, added outside the timing to the text the stream
// writes, which the document shares) are counted by the reveal, which
// shows a tenth of what it trails by, the document reads the revealed
// length of the text it holds, and the end in view is painted. A frame
// costs what changed since the last, never what was revealed before it:
// each row stays within twice its 10 K figure. The second argument is
// the shape (`kAnswerShapes`).
void BM_RevealFrame(benchmark::State& state) {
    const AnswerShape& shape = kAnswerShapes[state.range(1)];
    const qsizetype chars = state.range(0);
    GrowingText text(answerOfShape(shape, chars));
    const QString more = answerOfShape(shape, 1 << 20, false);
    RevealAt start(text.text(), MdChars::count(text.text()) - 2000, true);
    auto& [reveal, doc, frame] = start;
    qsizetype at = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 64; ++i, at = (at + 10) % (more.size() - 10)) text.append(QStringView(more).sliced(at, 10));
        const QString now = text.text();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        revealFrame(reveal, doc, now, frame);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.SetLabel(shape.name);
}
BENCHMARK(BM_RevealFrame)
    ->ArgsProduct({{10'000, 1'000'000, 10'000'000, 30'000'000},
                   benchmark::CreateDenseRange(0, int(std::size(kAnswerShapes)) - 1, 1)})
    ->ArgNames({"chars", "shape"})
    ->Iterations(400)
    ->Unit(benchmark::kMicrosecond);

// One frame of an answer that pours far faster than it is read, the reveal
// trailing by megabytes: the frame reveals `frame_chars` and the document
// reads and lays them out, and the end in view (all of it new each frame)
// is painted. The rows at half, one, two and four times the reveal's bound
// (`RevealState::kFrameChars`) show what the bound buys: a frame of long
// blocks costs the screenful it lays out afresh, whatever it reveals; one
// of many small blocks grows slowly with what it reveals. Each row costs
// about the same at 1 M and 30 M characters.
void BM_RevealFlood(benchmark::State& state) {
    const AnswerShape& shape = kAnswerShapes[state.range(1)];
    const qint64 most = state.range(2);
    constexpr qsizetype kAhead = 3 << 20;  // more than the frames reveal
    const QString text = answerOfShape(shape, state.range(0) + kAhead);
    RevealAt at(text, MdChars::count(text) - kAhead, true);
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        revealFrame(at.reveal, at.doc, text, at.frame, most);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    state.SetLabel(shape.name);
}
BENCHMARK(BM_RevealFlood)
    ->ArgsProduct({{1'000'000, 30'000'000},
                   benchmark::CreateDenseRange(0, int(std::size(kAnswerShapes)) - 1, 1),
                   {RevealState::kFrameChars / 2, RevealState::kFrameChars, 2 * RevealState::kFrameChars,
                    4 * RevealState::kFrameChars}})
    ->ArgNames({"chars", "shape", "frame_chars"})
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);

// The same frames of one endless paragraph with markup that never closes:
// a "**", a "`" or a "[" at its start (the cut cannot know it stays open
// until it is out of reach, and meanwhile reads back to it on each frame),
// or a "*" opening every sentence, so that one is always still open. A
// frame costs about the same at 10 KB and at 10 MB of answer; at 200 KB the
// "**" of the start is still within reach, the dearest length.
void BM_StreamUnclosed(benchmark::State& state) {
    const QString opener[] = {QStringLiteral("**"), QStringLiteral("`"), QStringLiteral("[")};
    const qsizetype shape = state.range(1);
    if (shape < 3) {
        streamFrames(state, opener[shape] + paragraph(state.range(0)), paragraph(256 << 10));
        return;
    }
    const QString every = paragraph(state.range(0) + (256 << 10)).replace(QStringLiteral("Слово"), QStringLiteral("*Слово"));
    const qsizetype start = std::min<qsizetype>(every.size(), state.range(0));
    streamFrames(state, every.first(start), every.sliced(start));
}
BENCHMARK(BM_StreamUnclosed)
    ->Args({10 << 10, 0})
    ->Args({200 << 10, 0})
    ->Args({10 << 20, 0})
    ->Args({10 << 10, 1})
    ->Args({10 << 20, 1})
    ->Args({10 << 10, 2})
    ->Args({10 << 20, 2})
    ->Args({10 << 10, 3})
    ->Args({200 << 10, 3})
    ->Args({10 << 20, 3})
    ->ArgNames({"chars", "opener"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::views);
}
