// The process's cookie store on disk.
#include <QFileInfo>
#include <QNetworkCookie>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "service/api_test_fixture.h"

using namespace tavlen;

namespace {

// Gives the permission bits alone, so a regular file's 0100600 becomes 0600; a failed stat gives
// -1, which matches no mode.
int mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// With days at 0 no expiry is set, which makes it a session cookie.
QNetworkCookie cookie(const QByteArray& name, const QByteArray& value, int days) {
    QNetworkCookie c(name, value);
    if (days != 0) c.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(days));
    return c;
}

}  // namespace

TEST(CookieJarTest, KeepsLastingCookiesOwnerOnlyBetweenRuns) {
    QTemporaryDir dir;
    const QString file = dir.filePath("cookies.json");
    const QUrl site("https://tavlen.example/");
    {
        CookieJar jar(file);
        jar.setCookiesFromUrl({cookie("lasting", "1", 30), cookie("session", "2", 0)}, site);
        // Checked while the jar is still alive, so the write cannot be left to its destructor.
        ASSERT_TRUE(QFileInfo::exists(file));
        EXPECT_EQ(mode(file), 0600);
        EXPECT_EQ(jar.cookiesForUrl(site).size(), 2);
    }
    {
        CookieJar jar(file);
        const auto kept = jar.cookiesForUrl(site);
        // Both cookies were in memory above; the session one does not outlive its jar.
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(kept[0].name(), "lasting");
        jar.removeCookiesForOrigin(site);
    }
    // A third jar reads the file afresh, so the removal must have reached the disk.
    EXPECT_TRUE(CookieJar(file).cookiesForUrl(site).isEmpty());
}

TEST(CookieJarTest, ABrokenFileStartsEmpty) {
    QTemporaryDir dir;
    const QString file = dir.filePath("cookies.json");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is passed because the text starts with a NUL byte, where a plain C string would
    // end.
    f.write("\x00\xff garbage\n=;;\nname=value; expires=notadate\n", 40);
    // Closing flushes the buffered bytes before the jar reads them.
    f.close();
    CookieJar jar(file);
    EXPECT_TRUE(jar.cookiesForUrl(QUrl("https://tavlen.example/")).isEmpty());
}

TEST_F(ApiTest, CookiesSetByTheServiceAreWrittenAtOnce) {
    // Max-Age makes sid a lasting cookie; without it, it would count as a session cookie.
    svc.on("GET", "/api/account",
           Answer::json(200, QByteArray("{}")).header("Set-Cookie", "sid=s1; Max-Age=3600; Path=/; HttpOnly"));
    QCoro::waitFor(api->account());
    QFile f(CookieJar::shared()->file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("sid=s1"));
    EXPECT_EQ(mode(f.fileName()), 0600);
}
