// Long lists of models: the models page with 300 models and an own
// provider's row with its 300 models open. A scrolled frame is one wheel
// step and the frame it paints; a resize step is the window 10 points wider
// or narrower (between 1180 and 900, across a change of the column count)
// and the frame after it. Cards and pills are painted from data, so both
// stay flat in the number of models.
#include "bench_main.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "account/models_page.h"
#include "design/anim.h"
#include "design/breakpoints.h"
#include "design/menus.h"
#include "design/plain_scroll.h"
#include "service/paths.h"
#include "settings/provider_row.h"
#include "state/store.h"

using namespace tavlen;

namespace {

constexpr int kModels = 300;

const char* const kVendors[] = {"anthropic", "openai", "xai",     "deepseek", "zai",
                                "moonshot",  "mistral", "qwen",   "gemini"};

QList<ModelInfo> manyModels() {
    QList<ModelInfo> out;
    for (int i = 0; i < kModels; ++i) {
        ModelInfo m;
        m.id = QStringLiteral("vendor-model-%1-latest").arg(i);
        m.display_name = QStringLiteral("Модель номер %1").arg(i);
        m.provider = QString::fromLatin1(kVendors[i % 9]);
        m.multipliers = ModelInfo::Multipliers{1.0 + i % 5, 5.0, 0.1, i % 3 ? std::optional<double>(2.0) : std::nullopt};
        out << m;
    }
    return out;
}

QJsonObject bigProvider() {
    QJsonArray models;
    for (int i = 0; i < kModels; ++i)
        models.append(QJsonObject{{"id", QStringLiteral("my-1/model-%1").arg(i)},
                                  {"name", QStringLiteral("model-%1-%2").arg(i).arg(QString(i % 7 + 1, 'x'))}});
    return QJsonObject{{"id", 1}, {"name", "Mine"}, {"kind", "openai"}, {"base", "https://llm.example/v1"},
                       {"key_hint", "abcd"}, {"models", models}};
}

// A shown window of `width` that holds `content` over its whole area.
struct Frame {
    explicit Frame(int width) {
        Paths::setRootForTests(dir.path());
        store = std::make_unique<Store>();
        window.resize(width, 780);
        Breakpoints::set(&window, width);
        column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
    }
    void show() {
        window.show();
        settle();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // One wheel step down (up when `up`) over `target`, and the frame it paints.
    [[gnu::noinline]] static void wheel(QWidget* target, bool up) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
        settle();
    }
    // The next width of a back-and-forth resize between 1180 and 900.
    [[gnu::noinline]] void resizeStep() {
        int next = window.width() + step;
        if (next > 1180 || next < 900) {
            step = -step;
            next = window.width() + step;
        }
        window.resize(next, window.height());
        Breakpoints::set(&window, next);
        settle();
    }
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    Menus menus;
    QWidget window;
    QVBoxLayout* column;
    int step = -10;
};

// Scrolls `bar` by wheel steps over `target`, turning at either end.
struct Scroller {
    bool up = false;
    void step(QScrollBar* bar, QWidget* target) {
        if (bar->value() >= bar->maximum()) up = true;
        if (bar->value() <= bar->minimum()) up = false;
        Frame::wheel(target, up);
    }
};

void BM_ModelsPageScrollFrame(benchmark::State& state) {
    Frame f(1180);
    f.store->setModels(manyModels());
    auto* page = new ModelsPage(*f.store, &f.window);
    f.column->addWidget(page);
    f.show();
    auto* area = page->findChild<QScrollArea*>();
    Scroller s;
    for (auto _ : state) s.step(area->verticalScrollBar(), area->viewport());
    state.counters["range"] = area->verticalScrollBar()->maximum();
}
BENCHMARK(BM_ModelsPageScrollFrame)->Unit(benchmark::kMillisecond);

void BM_ModelsPageResizeStep(benchmark::State& state) {
    Frame f(1180);
    f.store->setModels(manyModels());
    auto* page = new ModelsPage(*f.store, &f.window);
    f.column->addWidget(page);
    f.show();
    for (auto _ : state) f.resizeStep();
}
BENCHMARK(BM_ModelsPageResizeStep)->Unit(benchmark::kMillisecond);

// The row inside a scrolling page, as the settings page holds it.
ProviderRow* providerRow(Frame& f) {
    auto* scroll = new PlainScroll(&f.window);
    auto* row = new ProviderRow(*f.store, f.menus, J(QJsonValue(bigProvider())), true);
    scroll->setWidget(row);
    scroll->setWidgetResizable(true);
    f.column->addWidget(scroll);
    f.show();
    return row;
}

void BM_ProviderRowScrollFrame(benchmark::State& state) {
    Frame f(1180);
    ProviderRow* row = providerRow(f);
    Scroller s;
    for (auto _ : state) s.step(row->list()->verticalScrollBar(), row->list()->viewport());
    state.counters["range"] = row->list()->verticalScrollBar()->maximum();
}
BENCHMARK(BM_ProviderRowScrollFrame)->Unit(benchmark::kMillisecond);

void BM_ProviderRowResizeStep(benchmark::State& state) {
    Frame f(1180);
    providerRow(f);
    for (auto _ : state) f.resizeStep();
}
BENCHMARK(BM_ProviderRowResizeStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    AnimClock::setInstant(true);
    return runBenchmarks(argc, argv, BenchApp::views);
}
