#pragma once
// The main of a benchmark program: the Qt application it needs, then every
// registered benchmark. Views are drawn offscreen, with the window's fonts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <functional>

#include "design/fonts.h"
#include "service/memory_return.h"

using namespace tavlen;

enum class BenchApp { core, views };

inline int runBenchmarks(int argc, char** argv, BenchApp kind) {
    // As the program's main does.
    giveLargeBlocksBack();
    if (kind == BenchApp::core) {
        QCoreApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fonts::registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Turns the event loop, deleting what was handed to it to delete, until
// `done` holds or `ms` have gone; whether it holds.
inline bool turnUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}
