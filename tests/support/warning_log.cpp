/*
 * Puts a message handler in front of the installed one while a WarningLog lives, and keeps a copy
 * of each warning. The list and the earlier handler are file-wide state, so only one log may live
 * at a time.
 */
#include "support/warning_log.h"

#include <QMutex>
#include <QtGlobal>

namespace {
QMutex lock;
QStringList captured;
QtMessageHandler previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg) {
        // Messages can come from several threads, so the list is touched only under the lock.
        QMutexLocker guard(&lock);
        captured << text;
    }
    if (previous) previous(type, context, text);
}
}  // namespace

WarningLog::WarningLog() {
    QMutexLocker guard(&lock);
    captured.clear();
    previous = qInstallMessageHandler(capture);
}

WarningLog::~WarningLog() {
    qInstallMessageHandler(previous);
}

QStringList WarningLog::lines() const {
    QMutexLocker guard(&lock);
    return captured;
}

int WarningLog::streamFailures() const {
    int n = 0;
    for (const QString& line : lines()) n += line.startsWith(QLatin1String("[tavlen] stream failed: ")) ? 1 : 0;
    return n;
}
