// Every English text that the code passes to L or LN must have its Russian
// entry in the built-in catalog; this scans the sources for literal keys.
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "support/source_dir.h"


namespace {

QString unescape(const QString& s) {
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const QChar c = s[++i];
            out += c == 'n' ? QChar('\n') : c == 't' ? QChar('\t') : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

TEST(CatalogKeys, EveryLiteralKeyInSourcesIsTranslated) {
    QFile file(":/resources/catalog.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject ru = QJsonDocument::fromJson(file.readAll()).object().value("ru").toObject();

    // A key may be written as adjacent literals across lines; C++ joins them
    // into one text, and so does the scan.
    static const QRegularExpression call(
        R"re((?<![A-Za-z0-9_.>:])LN?\(\s*("(?:[^"\\]|\\.)*"(?:\s*"(?:[^"\\]|\\.)*")*))re");
    static const QRegularExpression piece(R"re("((?:[^"\\]|\\.)*)")re");
    QStringList missing;
    QDirIterator it(sourceDir() + "/src", {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile src(it.next());
        ASSERT_TRUE(src.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(src.readAll());
        for (auto m = call.globalMatch(text); m.hasNext();) {
            QString joined;
            for (auto p = piece.globalMatch(m.next().captured(1)); p.hasNext();) joined += p.next().captured(1);
            const QString key = unescape(joined);
            if (!ru.contains(key)) missing << QFileInfo(src).fileName() + ": " + key;
        }
    }
    missing.removeDuplicates();
    EXPECT_TRUE(missing.isEmpty()) << "untranslated keys:\n" << missing.join('\n').toStdString();
}
