#pragma once
// The main of a benchmark program: the Qt application it needs, then every
// registered benchmark. Views are drawn offscreen, with the window's fonts.
#include <benchmark/benchmark.h>

#include <QApplication>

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
