// Costs of the design system's drawing: glyph parsing and icons, the face,
// the dot field, the blur behind glows, shadows and reveals, a notice, and
// a label of a service's words.
#include "bench_main.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "design/anim.h"
#include "design/blur.h"
#include "design/dot_field.h"
#include "design/face.h"
#include "design/icon.h"
#include "design/plain_label.h"
#include "design/svg_path.h"
#include "design/text_block.h"
#include "design/toast_layer.h"

using namespace tavlen;

namespace {

void ParseIconPath(benchmark::State& state) {
    const char* d = PhIcons::regular(Ph::gear)[0].d;
    for (auto _ : state) benchmark::DoNotOptimize(SVGPath::parse(d));
}
BENCHMARK(ParseIconPath);

void CachedPathLookup(benchmark::State& state) {
    const char* d = PhIcons::regular(Ph::gear)[0].d;
    SVGPath::path(d);
    for (auto _ : state) benchmark::DoNotOptimize(SVGPath::path(d));
}
BENCHMARK(CachedPathLookup);

// One 20-pixel icon drawn again (its glyph already rendered once).
void DrawCachedIcon20(benchmark::State& state) {
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    Icon::paint(p, QRectF(10, 10, 20, 20), Ph::gear, PhWeight::duotone, Qt::white);
    for (auto _ : state) Icon::paint(p, QRectF(10, 10, 20, 20), Ph::gear, PhWeight::duotone, Qt::white);
}
BENCHMARK(DrawCachedIcon20);

// The same icon filled from its outline every time, for comparison.
void DrawUncachedIcon20(benchmark::State& state) {
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    for (auto _ : state) Icon::paintUncached(p, QRectF(10, 10, 20, 20), Ph::gear, PhWeight::duotone, Qt::white);
}
BENCHMARK(DrawUncachedIcon20);

void FaceFrame(benchmark::State& state) {
    const double size = double(state.range(0));
    const double halo = TavlenFace::halo(size);
    QImage img(int(size + 2 * halo), int(size + 2 * halo), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    double t = 1000;
    for (auto _ : state) {
        img.fill(Qt::black);
        TavlenFace::paint(p, QRectF(halo, halo, size, size), t, FaceState::thinking);
        t += 1.0 / 60;
    }
}
BENCHMARK(FaceFrame)->Arg(64)->Arg(200)->Unit(benchmark::kMicrosecond);

// One frame of a 1180×780 field with a pointer, rendered and put on screen.
void DotFieldFrame(benchmark::State& state) {
    QImage frame;
    QImage screen(1180, 780, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&screen);
    FieldPointer ptr;
    ptr.x = ptr.tx = 600;
    ptr.y = ptr.ty = 300;
    double t = 1000;
    for (auto _ : state) {
        DotField::render(frame, QSizeF(1180, 780), 1, 24, t, &ptr, {true, false});
        p.drawImage(0, 0, frame);
        t += 1.0 / 30;
    }
}
BENCHMARK(DotFieldFrame)->Unit(benchmark::kMicrosecond);

// The reveal's blur of a 600×80 row at its start (radius 10).
void RevealBlur(benchmark::State& state) {
    QImage row(600, 80, QImage::Format_ARGB32_Premultiplied);
    row.fill(Qt::transparent);
    QPainter(&row).fillRect(20, 20, 400, 40, Qt::white);
    for (auto _ : state) benchmark::DoNotOptimize(Blur::blurred(row, Blur::sigmaFor(double(state.range(0)))));
}
BENCHMARK(RevealBlur)->Arg(10)->Arg(3)->Unit(benchmark::kMicrosecond);

// A notice carrying a service's refusal of `range(0)` characters: one
// frame of the notice layer as an event comes (its card found, then drawn).
// Only the few lines shown are laid out, so a megabyte costs what a
// sentence does.
void NoticeWithLongWords(benchmark::State& state) {
    AnimClock::setInstant(true);
    QWidget root;
    root.resize(800, 600);
    ToastLayer layer(&root);
    const QString sentence = QStringLiteral("The service refused the request because ");
    Toast t{QUuid::createUuid(), QStringLiteral("Could not save"),
            sentence.repeated(int(state.range(0)) / sentence.size() + 1).left(state.range(0)), false};
    layer.show(t);
    QImage frame(800, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        benchmark::DoNotOptimize(layer.cardRect());
        layer.render(&frame);
    }
}
BENCHMARK(NoticeWithLongWords)->Arg(100)->Arg(100'000)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::views);
}

// A label and a text block showing a service's refusal of `range(0)`
// characters as a page does: what a layout asks of them (their sizes and
// their height at a width), a frame of each, and what a reader is told.
// Only what can show is measured and laid out, so a megabyte costs what a
// sentence does.
void LabelsWithLongWords(benchmark::State& state) {
    const QString sentence = QStringLiteral("The service refused the request because ");
    const QString words = sentence.repeated(int(state.range(0)) / sentence.size() + 1).left(state.range(0));
    PlainLabel label(words, QFont(), T::fg, true);
    label.setOutsideWords();
    label.resize(600, 100);
    TextBlock block(words, QFont(), T::fg);
    block.setOutsideWords();
    block.resize(600, 100);
    QImage frame(600, 100, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (QWidget* w : {static_cast<QWidget*>(&label), static_cast<QWidget*>(&block)}) {
            benchmark::DoNotOptimize(w->sizeHint());
            benchmark::DoNotOptimize(w->minimumSizeHint());
            benchmark::DoNotOptimize(w->heightForWidth(600));
            w->render(&frame);
        }
        benchmark::DoNotOptimize(label.readerText());
        benchmark::DoNotOptimize(block.readerText());
    }
}
BENCHMARK(LabelsWithLongWords)->Arg(100)->Arg(100'000)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
