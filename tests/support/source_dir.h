#pragma once
// The checkout's folder and the built program, read when the test runs
// (CTest sets both), never compiled in: an object that names the folder it
// was built in would miss the compiler cache in every other checkout.
// Run by hand from a build folder inside the checkout, both are found there.
#include <QCoreApplication>
#include <QDir>
#include <QString>

inline QString sourceDir() {
    const QString dir = qEnvironmentVariable("TAVLEN_SOURCE_DIR");
    return dir.isEmpty() ? QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..") : dir;
}

inline QString appBinary() {
    const QString path = qEnvironmentVariable("TAVLEN_APP_BINARY");
    return path.isEmpty() ? QCoreApplication::applicationDirPath() + "/tavlen" : path;
}
