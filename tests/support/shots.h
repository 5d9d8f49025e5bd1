#pragma once
// Where tests put the pictures they render: $TAVLEN_TEST_OUT (CTest sets it
// to shots/ in the build folder), else a folder under the temp dir, never
// the current directory.
#include <QDir>
#include <QString>


inline QString shotsDir() {
    QString dir = qEnvironmentVariable("TAVLEN_TEST_OUT");
    if (dir.isEmpty()) dir = QDir::tempPath() + "/tavlen-shots";
    QDir().mkpath(dir);
    return dir;
}

// The file of a named picture, ".png" added.
inline QString shotPath(const QString& name) {
    return shotsDir() + "/" + name + ".png";
}
