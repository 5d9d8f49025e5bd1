// The hand-over of "tavlen:" addresses from a second instance, and the
// desktop entry that registers the scheme.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "service/scheme_handoff.h"
#include "support/service_double.h"

using namespace tavlen;

TEST(SchemeHandoff, AddressReachesTheRunningInstance) {
    QTemporaryDir dir;
    const QString name = dir.filePath("handoff");
    SchemeHandoff running;
    ASSERT_TRUE(running.listen(name));
    QList<QUrl> got;
    QObject::connect(&running, &SchemeHandoff::received, [&](const QUrl& u) { got << u; });

    SchemeHandoff second;
    EXPECT_FALSE(second.listen(name));  // one instance takes addresses

    EXPECT_TRUE(SchemeHandoff::send(QUrl("tavlen://auth?g=abc%2B1"), name));
    ASSERT_TRUE(waitUntil([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got[0], QUrl("tavlen://auth?g=abc%2B1"));

    EXPECT_FALSE(SchemeHandoff::send(QUrl("https://evil.example/?g=1"), name));
    EXPECT_FALSE(SchemeHandoff::send(QUrl("tavlen://a?g=1"), dir.filePath("nobody")));
}

TEST(SchemeHandoff, StaleSocketIsReplaced) {
    QTemporaryDir dir;
    const QString name = dir.filePath("handoff");
    {
        SchemeHandoff crashed;
        ASSERT_TRUE(crashed.listen(name));
    }
    // Closing the server removes its socket; make a stale file stand in its place.
    QFile stale(name);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SchemeHandoff next;
    EXPECT_TRUE(next.listen(name));
}

TEST(SchemeHandoff, AddressInArguments) {
    EXPECT_EQ(SchemeHandoff::addressIn({"tavlen", "--x", "tavlen://cb?g=1"}), QUrl("tavlen://cb?g=1"));
    EXPECT_EQ(SchemeHandoff::addressIn({"tavlen", "TAVLEN:cb?g=1"}), QUrl("TAVLEN:cb?g=1"));
    EXPECT_FALSE(SchemeHandoff::addressIn({"tavlen", "https://x.example"}));
    EXPECT_FALSE(SchemeHandoff::addressIn({"tavlen://first-is-the-program"}));
    EXPECT_FALSE(SchemeHandoff::addressIn({"tavlen", "tavlen://" + QString(9000, 'a')}));
}

TEST(SchemeHandoff, DesktopEntryRunsThisProgramForTheScheme) {
    struct Case {
        const char* program;
        const char* exec;
    };
    const Case cases[] = {
        {"/usr/bin/tavlen", "Exec=/usr/bin/tavlen %u"},
        {"/home/a b/tavlen", "Exec=\"/home/a b/tavlen\" %u"},
        {"/home/$x\"`/t", "Exec=\"/home/\\\\$x\\\\\"\\\\`/t\" %u"},
        {"/home/100%/t", "Exec=\"/home/100%%/t\" %u"},
    };
    for (const Case& c : cases) {
        const QByteArray entry = SchemeHandoff::desktopEntry(QString::fromUtf8(c.program));
        EXPECT_TRUE(entry.contains(QByteArray(c.exec) + "\n")) << entry.constData();
        EXPECT_TRUE(entry.contains("MimeType=x-scheme-handler/tavlen;\n"));
        EXPECT_EQ(entry.count("Exec="), 1);
    }
}
