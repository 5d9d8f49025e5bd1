#include "service/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tavlen {

namespace {

QString g_root;
std::unique_ptr<QSettings> g_prefs;
std::unique_ptr<QSettings> g_demoPrefs;
std::unique_ptr<QTemporaryDir> g_demoDir;

// QSettings' native format turns every value into text; this one writes the
// values as JSON so their types survive a restart.
bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
    const QJsonDocument doc = QJsonDocument::fromJson(device.readAll());
    if (!doc.isObject()) return true;  // an unreadable file starts empty
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it) map.insert(it.key(), it.value().toVariant());
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    QJsonObject obj;
    for (auto it = map.begin(); it != map.end(); ++it) obj.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return device.write(QJsonDocument(obj).toJson(QJsonDocument::Indented)) >= 0;
}

QSettings::Format jsonFormat() {
    static const QSettings::Format format = QSettings::registerFormat("json", readJson, writeJson);
    return format;
}

// The program's one folder under a generic location. Qt's App…Location
// would add the organisation and the application name, which are the same
// here, and so give a doubled "Tavlen/Tavlen".
QString ownFolder(QStandardPaths::StandardLocation generic, const QString& fallback) {
    QString base = QStandardPaths::writableLocation(generic);
    if (base.isEmpty()) base = QDir::homePath() + fallback;
    const QString name = QCoreApplication::applicationName();
    return base + QLatin1Char('/') + (name.isEmpty() ? QStringLiteral("Tavlen") : name);
}

}  // namespace

namespace Paths {

QString dataDir() {
    const QString dir =
        g_root.isEmpty() ? ownFolder(QStandardPaths::GenericDataLocation, "/.local/share") : g_root + "/data";
    QDir().mkpath(dir);
    return dir;
}

QSettings& prefs() {
    // Demo mode leaves the user's preferences alone: it starts from the
    // defaults and keeps what it changes in a folder of its own run.
    if (qEnvironmentVariable("TAVLEN_DEMO") == QLatin1String("1")) {
        if (!g_demoPrefs) {
            g_demoDir = std::make_unique<QTemporaryDir>();
            g_demoPrefs = std::make_unique<QSettings>(g_demoDir->filePath("preferences.json"), jsonFormat());
        }
        return *g_demoPrefs;
    }
    if (!g_prefs) {
        const QString dir =
            g_root.isEmpty() ? ownFolder(QStandardPaths::GenericConfigLocation, "/.config") : g_root + "/config";
        QDir().mkpath(dir);
        g_prefs = std::make_unique<QSettings>(dir + "/preferences.json", jsonFormat());
    }
    return *g_prefs;
}

void setRootForTests(const QString& root) {
    g_root = root;
    g_prefs.reset();
    g_demoPrefs.reset();
    g_demoDir.reset();
}

}  // namespace Paths

}  // namespace tavlen
