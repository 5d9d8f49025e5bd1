#pragma once
// The names of the threads this process runs now, as the system knows them
// (at most 15 characters each).
#include <QDir>
#include <QFile>
#include <QStringList>

inline QStringList threadNames() {
    QStringList names;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString& id : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + id + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}
