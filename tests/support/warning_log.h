#pragma once
// The warning lines the program writes while a WarningLog lives, kept for
// the test to read (they still reach the handler installed before).
//
//   WarningLog log;
//   QCoro::waitFor(store.load());
//   EXPECT_TRUE(log.lines().contains("[tavlen] …"));
#include <QStringList>

class WarningLog {
public:
    WarningLog();
    ~WarningLog();
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;
    QStringList lines() const;
    // Lines that begin with the streams' failure prefix.
    int streamFailures() const;
};
