// The sidebar with a long chats list: building it with 5,000 chats and
// painting one frame of it as the list scrolls. Rows are painted, not built,
// so both stay flat in the number of chats.
#include "bench_main.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include "service/paths.h"
#include "design/anim.h"
#include "design/fonts.h"
#include "design/menus.h"
#include "shell/sidebar_content.h"
#include "state/store.h"

using namespace tavlen;

namespace {

struct World {
    World(int chats) {
        Paths::setRootForTests(dir.path());
        store = std::make_unique<Store>();
        QList<ChatMeta> list;
        for (int i = 0; i < chats; ++i)
            list.append({QString("c%1").arg(i), QString("Чат номер %1 о чём-то важном").arg(i), 1e12, 1e12});
        store->setChats(list);
    }
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    Menus menus;
};

void BuildSidebar(benchmark::State& state) {
    World w(int(state.range(0)));
    QImage frame(256, 780, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        SidebarContent side(*w.store, w.menus, false);
        side.resize(256, 780);
        side.render(&frame);
    }
}
BENCHMARK(BuildSidebar)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

void ScrollFrame(benchmark::State& state) {
    World w(int(state.range(0)));
    SidebarContent side(*w.store, w.menus, false);
    side.resize(256, 780);
    QImage frame(256, 780, QImage::Format_ARGB32_Premultiplied);
    side.render(&frame);
    QScrollBar* bar = side.scrollArea()->verticalScrollBar();
    int y = 0;
    for (auto _ : state) {
        y = (y + 120) % std::max(1, bar->maximum());
        bar->setValue(y);
        side.render(&frame);
    }
}
BENCHMARK(ScrollFrame)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    AnimClock::setInstant(true);
    return runBenchmarks(argc, argv, BenchApp::views);
}
