// Speed of the changes sheet with a large review: 40 staged files of 3,000
// lines each, every tenth line changed. One redraw paints the sheet as the
// session publishes a change (diffs and counts from the session's cache,
// found without reading the texts) with a few files unfolded; the budget is
// 8 ms a redraw.
#include "bench_main.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>

#include "agent/changes_list.h"
#include "agent/changes_sheet.h"
#include "design/anim.h"
#include "engine/workspace.h"
#include "service/paths.h"
#include "state/store.h"

using namespace tavlen;

namespace {

QList<Change> bigReview() {
    QList<Change> out;
    for (int f = 0; f < 40; ++f) {
        QString before, after;
        for (int i = 0; i < 3000; ++i) {
            const QString line = QStringLiteral("    const value%1 = compute(%1, \"file %2\");\n").arg(i).arg(f);
            before += line;
            after += i % 10 == 0 ? QStringLiteral("    const value%1 = computeFast(%1);\n").arg(i) : line;
        }
        out.append(Change{QStringLiteral("src/module%1/file%1.ts").arg(f), after, before});
    }
    return out;
}

struct Fixture {
    QTemporaryDir root;
    std::unique_ptr<Store> store;
    std::unique_ptr<ChangesSheet> sheet;
    QImage canvas{720, 640, QImage::Format_ARGB32_Premultiplied};

    Fixture() {
        Paths::setRootForTests(root.path());
        AnimClock::setInstant(true);
        store = std::make_unique<Store>();
        Workspace& ws = store->workspace();
        ws.setRepo(RepoSel{"acme", "big", "main", "main"});
        ws.setChanges(bigReview());
        sheet = std::make_unique<ChangesSheet>(*store);
        sheet->resize(720, 640);
        sheet->show();
        QApplication::processEvents();
        ChangesList* list = sheet->list();
        // The diffs are computed aside; the redraws measured come after.
        while (!list->counted()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Three files unfolded, one of them on screen.
        for (int i : {0, 5, 20}) {
            const QPoint at = list->headerRect(i).center().toPoint();
            QMouseEvent press(QEvent::MouseButtonPress, at, list->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(list, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, list->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(list, &release);
        }
        QApplication::processEvents();
    }
};

// A published change of the session (the proposal here) followed by the
// sheet's paint.
void BM_ChangesSheetRedraw(benchmark::State& state) {
    Fixture fx;
    Workspace& ws = fx.store->workspace();
    int n = 0;
    for (auto _ : state) {
        ws.setProposal(Proposal{QStringLiteral("feat: faster compute %1").arg(++n), QString()});
        QApplication::sendPostedEvents();
        QPainter p(&fx.canvas);
        fx.sheet->render(&p);
    }
}
BENCHMARK(BM_ChangesSheetRedraw)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The paint alone, nothing changed.
void BM_ChangesSheetPaint(benchmark::State& state) {
    Fixture fx;
    for (auto _ : state) {
        QPainter p(&fx.canvas);
        fx.sheet->render(&p);
    }
}
BENCHMARK(BM_ChangesSheetPaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::views);
}
