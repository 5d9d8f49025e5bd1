#pragma once
#include <QSettings>
#include <QString>

namespace tavlen {

// Where the program keeps its files and preferences. Tests point both at a
// temporary folder before anything is read.
namespace Paths {
// The application data folder ("…/Tavlen"), created on first use.
QString dataDir();
// The process-wide preferences. Values keep their JSON type on disk, so a
// Boolean read back is still a Boolean and a number still a number.
QSettings& prefs();
// Redirects the data folder and the preferences file under `root`.
void setRootForTests(const QString& root);
}  // namespace Paths

}  // namespace tavlen
