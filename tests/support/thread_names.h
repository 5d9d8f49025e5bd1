#pragma once
// The names of the threads this process runs now, as the system knows them
// (at most 15 characters each).
#include <QString>
#include <QStringList>

#include "support/threads_at_exit.h"

inline QStringList threadNames() {
    QStringList names;
    for (const ThreadSeen& t : threadsNow()) names << QString::fromStdString(t.name);
    return names;
}
