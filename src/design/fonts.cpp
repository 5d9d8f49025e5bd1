/*
 * Builds the window's fonts and registers the bundled font files with Qt's font database. inter()
 * and mono() only name a family, which Qt looks up when the font is used, so registerAll() has to
 * run before that or, where the family is not installed, Qt substitutes another. inter() and
 * interFace() share interWeight(), which keeps the reported face name in step with the requested
 * weight.
 */
#include "design/fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QResource>

#include "design/units.h"

namespace tavlen {

namespace Font {

namespace {
// Tested from the heaviest down, so the first match wins: ExtraBold (800) gives Bold (700), while
// Light (300) rises to Normal (400).
QFont::Weight interWeight(QFont::Weight w) {
    if (w >= QFont::Bold) return QFont::Bold;
    if (w >= QFont::DemiBold) return QFont::DemiBold;
    if (w >= QFont::Medium) return QFont::Medium;
    return QFont::Normal;
}
}  // namespace

QFont inter(qreal size, QFont::Weight weight) {
    QFont f;
    f.setFamilies({QStringLiteral("Inter")});
    f.setStyleHint(QFont::SansSerif);
    f.setWeight(interWeight(weight));
    f.setPointSizeF(Units::pointsForPixels(size));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QFont mono(qreal size, bool medium) {
    QFont f;
    f.setFamilies({QStringLiteral("Geist Mono")});
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setWeight(medium ? QFont::Medium : QFont::Normal);
    f.setPointSizeF(Units::pointsForPixels(size));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QString interFace(QFont::Weight weight) {
    switch (interWeight(weight)) {
        case QFont::Bold:
            return QStringLiteral("Inter-Bold");
        case QFont::DemiBold:
            return QStringLiteral("Inter-SemiBold");
        case QFont::Medium:
            return QStringLiteral("Inter-Medium");
        default:
            return QStringLiteral("Inter-Regular");
    }
}

}  // namespace Font

namespace Fonts {

namespace {
// A font compiled in without compression is handed over where it lies; the
// font database keeps reading it from there, so nothing is copied.
bool add(const QString& path) {
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data())
        return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                   reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()))) >= 0;
    // Compressed resources and plain files on disk are loaded by path. Qt returns a font id, or -1
    // on failure.
    return QFontDatabase::addApplicationFont(path) >= 0;
}
}  // namespace

int registerFrom(const QStringList& folders) {
    // The system's fonts are read first: Qt 6.4 corrupts its font table when
    // application fonts arrive before it has populated it.
    (void)QFontDatabase::families();
    int n = 0;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        if (!dir.exists()) continue;
        const QStringList entries = dir.entryList(QDir::Files, QDir::Name);
        for (const QString& name : entries) {
            const QString ext = QFileInfo(name).suffix().toLower();
            if (ext != QLatin1String("otf") && ext != QLatin1String("ttf")) continue;
            if (add(dir.filePath(name))) ++n;
        }
    }
    return n;
}

void registerAll() {
    static bool done = false;
    if (done) return;
    // Set whatever the outcome, so a run that registers nothing is not tried again.
    done = true;
    // Listing the second folder does not descend into the first, so no file is registered twice.
    registerFrom({QStringLiteral(":/resources/fonts"), QStringLiteral(":/resources")});
}

}  // namespace Fonts

}  // namespace tavlen
