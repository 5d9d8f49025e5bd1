// Every English text that the code passes to L or LN must have its Russian
// entry in the built-in catalog; this scans the sources for literal keys.
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>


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

    static const QRegularExpression call(R"re((?<![A-Za-z0-9_.>:])LN?\(\s*"((?:[^"\\]|\\.)*)")re");
    QStringList missing;
    QDirIterator it(QStringLiteral(TAVLEN_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile src(it.next());
        ASSERT_TRUE(src.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(src.readAll());
        for (auto m = call.globalMatch(text); m.hasNext();) {
            const QString key = unescape(m.next().captured(1));
            if (!ru.contains(key)) missing << QFileInfo(src).fileName() + ": " + key;
        }
    }
    missing.removeDuplicates();
    EXPECT_TRUE(missing.isEmpty()) << "untranslated keys:\n" << missing.join('\n').toStdString();
}
