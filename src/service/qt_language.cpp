#include "service/qt_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tavlen {

namespace QtLanguage {

namespace {

// The few texts of Qt's own views that Qt's Russian catalog lacks: Qt 6
// asks for them under a context the catalog does not know yet, so a file
// dialog would call every folder "Folder".
class QtCatalogGaps : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        static const struct {
            const char* context;
            const char* source;
            const char* russian;
        } gaps[] = {
            {"QAbstractFileIconProvider", "Folder", "Папка"},
            {"QAbstractFileIconProvider", "Drive", "Диск"},
            {"QAbstractFileIconProvider", "Shortcut", "Ярлык"},
            {"QAbstractFileIconProvider", "Unknown", "Неизвестно"},
        };
        for (const auto& g : gaps)
            if (qstrcmp(context, g.context) == 0 && qstrcmp(source, g.source) == 0) return QString::fromUtf8(g.russian);
        return {};
    }
};

}  // namespace

bool install() {
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    // Asked last: Qt's own catalog, installed after it, answers first.
    QCoreApplication::installTranslator(new QtCatalogGaps(QCoreApplication::instance()));
    // "qt_ru" gathers the translations of every Qt module that has one.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(russian, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        qWarning("[tavlen] Qt's Russian translations are not installed; Qt's dialogs speak English");
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace QtLanguage

}  // namespace tavlen
