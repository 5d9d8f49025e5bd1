// The picture library with 5,000 pictures: opening its page (loading the
// index, laying out the grid, the first frame) and scrolling it. Pictures
// are full size on disk; the grid never decodes them on the main thread, so
// a frame costs the same whether their thumbnails have arrived or not.
#include "bench_main.h"
#include "library_bench.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <memory>

#include "design/anim.h"
#include "engine/library.h"
#include "library/library_page.h"
#include "library/picture_grid.h"
#include "library/thumb_cache.h"
#include "service/paths.h"
#include "state/store.h"

using namespace tavlen;

namespace {

constexpr int kPictures = 5000;
constexpr int kSide = 1600;

QByteArray fullSizePng() {
    QImage image(kSide, kSide, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, kSide, kSide);
    g.setColorAt(0, QColor(0xE0, 0x60, 0x30));
    g.setColorAt(1, QColor(0x20, 0x30, 0x80));
    p.fillRect(image.rect(), g);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A data folder holding a library of kPictures full-size pictures, made once.
const QString& libraryRoot() {
    static std::unique_ptr<QTemporaryDir> dir;
    static QString root;
    if (dir) return root;
    dir = std::make_unique<QTemporaryDir>();
    root = dir->path();
    Paths::setRootForTests(root);
    writeLibrary(Paths::dataDir() + "/library/u1", kPictures, fullSizePng());
    return root;
}

// From a library that is off to the first frame of its page.
void OpenPage(benchmark::State& state) {
    Paths::setRootForTests(libraryRoot());
    QImage frame(1180, 780, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        Store store;
        store.library().use(QString("u1"));
        while (store.library().loading()) QApplication::processEvents();
        LibraryWindow w(store);
        w.window.render(&frame);
        benchmark::DoNotOptimize(w.page->grid()->pictures().size());
        state.PauseTiming();
        w.page->grid()->thumbs().clear();
        state.ResumeTiming();
    }
    state.counters["pictures"] = kPictures;
}
BENCHMARK(OpenPage)->Unit(benchmark::kMillisecond);

// One frame per 300 points of scrolling, from top to bottom and back.
void ScrollFrame(benchmark::State& state) {
    Paths::setRootForTests(libraryRoot());
    Store store;
    store.library().use(QString("u1"));
    while (store.library().loading()) QApplication::processEvents();
    LibraryWindow w(store);
    QScrollBar* bar = w.page->scroll()->verticalScrollBar();
    QImage frame(w.window.size(), QImage::Format_ARGB32_Premultiplied);
    int step = 300;
    for (auto _ : state) {
        int next = bar->value() + step;
        if (next > bar->maximum() || next < 0) {
            step = -step;
            next = bar->value() + step;
        }
        bar->setValue(next);
        w.window.render(&frame);
    }
    state.counters["range"] = bar->maximum();
}
BENCHMARK(ScrollFrame)->Unit(benchmark::kMillisecond);

// What a worker does for one tile: the full-size file read at tile size.
void ThumbnailRead(benchmark::State& state) {
    Paths::setRootForTests(libraryRoot());
    const QString path = Paths::dataDir() + "/library/u1/p0.png";
    for (auto _ : state) benchmark::DoNotOptimize(ThumbCache::read(path, 300).width());
}
BENCHMARK(ThumbnailRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    AnimClock::setInstant(true);
    return runBenchmarks(argc, argv, BenchApp::views);
}
