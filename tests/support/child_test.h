#pragma once
// Runs one test of this test program in a fresh process of its own: for what
// a process cannot take back once it has happened (a module loaded, fonts
// registered, a desktop bus answered), so the check holds whatever ran
// before it in this one. The child test is written DISABLED_ so that only
// this run starts it.
#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

struct ChildTest {
    bool ended = false;
    int exitCode = -1;
    QByteArray out;
    // It ran to its end, alone, and passed.
    bool passed() const { return ended && exitCode == 0 && out.contains("[  PASSED  ] 1 test"); }
};

inline ChildTest runChildTest(const QString& filter,
                              QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) {
    // A sharded run's split would leave the child with no test to run.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + filter, QStringLiteral("--gtest_also_run_disabled_tests")});
    ChildTest run;
    if (!child.waitForStarted(10000)) return run;
    run.ended = child.waitForFinished(180000);
    run.out = child.readAll();
    if (!run.ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    run.exitCode = run.ended ? child.exitCode() : -1;
    return run;
}
