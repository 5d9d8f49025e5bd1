// The hand-over of "tavlen:" addresses from a second instance, and the
// desktop entry that registers the scheme.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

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

// ---- one instance ----

TEST(SchemeHandoff, ASecondStartHandsOverAndEnds) {
    QTemporaryDir dir;
    const QString name = dir.filePath("handoff");
    SchemeHandoff running;
    ASSERT_TRUE(running.listen(name));
    QList<QUrl> got;
    int activations = 0;
    QObject::connect(&running, &SchemeHandoff::received, [&](const QUrl& u) { got << u; });
    QObject::connect(&running, &SchemeHandoff::activationRequested, [&] { ++activations; });

    // A plain start brings the running window to the front and ends.
    EXPECT_TRUE(SchemeHandoff::handOver({"tavlen"}, name));
    ASSERT_TRUE(waitUntil([&] { return activations == 1; }));
    // A callback address, in any case of the scheme, is handed over.
    EXPECT_TRUE(SchemeHandoff::handOver({"tavlen", "TAVLEN://auth?g=1"}, name));
    ASSERT_TRUE(waitUntil([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0], QUrl("TAVLEN://auth?g=1"));
    // One that is not a valid address is dropped, and the start still ends.
    EXPECT_TRUE(SchemeHandoff::handOver({"tavlen", "Tavlen:auth?g=%zz"}, name));
    EXPECT_TRUE(SchemeHandoff::handOver({"tavlen", "tavlen:" + QString(9000, 'a')}, name));
    QTest::qWait(200);
    EXPECT_EQ(got.size(), 1);
    EXPECT_EQ(activations, 1);

    // With nobody running, a plain start goes on to open its window; a
    // callback start still ends without one.
    const QString nobody = dir.filePath("nobody");
    EXPECT_FALSE(SchemeHandoff::handOver({"tavlen"}, nobody));
    EXPECT_FALSE(SchemeHandoff::handOver({"tavlen", "--x", "https://a.example"}, nobody));
    EXPECT_TRUE(SchemeHandoff::handOver({"tavlen", "tavlen://auth?g=2"}, nobody));
}

namespace {

// A caller that speaks with plain system calls, as any program may.
int rawCaller(const QString& name) {
    const QByteArray path = QFile::encodeName(name);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// The listener reads each caller to its line's end or its hang-up, whatever
// pieces the bytes come in, and a caller that says nothing changes nothing.
TEST(SchemeHandoff, TheListenerReadsCallersInPiecesAndUntilTheyHangUp) {
    QTemporaryDir dir;
    const QString name = dir.filePath("handoff");
    SchemeHandoff running;
    ASSERT_TRUE(running.listen(name));
    // Only this user may connect to the socket itself.
    EXPECT_EQ(QFileInfo(name).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                                QFile::WriteOther),
              QFile::Permissions());
    QList<QUrl> got;
    int activations = 0;
    QObject::connect(&running, &SchemeHandoff::received, [&](const QUrl& u) { got << u; });
    QObject::connect(&running, &SchemeHandoff::activationRequested, [&] { ++activations; });

    const int silent = rawCaller(name);  // connects and never speaks, and stays
    ASSERT_GE(silent, 0);
    const int pieces = rawCaller(name);
    ASSERT_GE(pieces, 0);
    ASSERT_EQ(write(pieces, "tavlen://auth", 13), 13);
    QTest::qWait(50);  // the listener sees the first piece alone
    EXPECT_TRUE(got.isEmpty());
    ASSERT_EQ(write(pieces, "?g=1\n", 5), 5);
    ASSERT_TRUE(waitUntil([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0], QUrl("tavlen://auth?g=1"));

    // No line end, but the caller hangs up: the address still counts.
    const int hangUp = rawCaller(name);
    ASSERT_GE(hangUp, 0);
    ASSERT_EQ(write(hangUp, "tavlen://auth?g=2", 17), 17);
    close(hangUp);
    ASSERT_TRUE(waitUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got[1], QUrl("tavlen://auth?g=2"));

    // Hanging up with nothing said is no activation.
    close(rawCaller(name));
    close(pieces);
    close(silent);
    EXPECT_TRUE(SchemeHandoff::handOver({"tavlen"}, name));
    ASSERT_TRUE(waitUntil([&] { return activations == 1; }));
    QTest::qWait(100);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(got.size(), 2);
}

// ---- the socket's folder and its peer ----

namespace {

struct EnvFor {
    QByteArray name, old;
    bool had;
    EnvFor(const char* n, const QByteArray& value) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) {
        qputenv(n, value);
    }
    ~EnvFor() {
        if (had)
            qputenv(name.constData(), old);
        else
            qunsetenv(name.constData());
    }
};

}  // namespace

TEST(SchemeHandoff, TheSocketLivesOnlyInAPrivateFolder) {
    QTemporaryDir base;
    const QString open = base.filePath("open"), own = base.filePath("own"), link = base.filePath("link");
    QDir().mkpath(open);
    QDir().mkpath(own);
    QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::link(own, link);
    EXPECT_TRUE(SchemeHandoff::isPrivateFolder(own));
    EXPECT_FALSE(SchemeHandoff::isPrivateFolder(open));
    EXPECT_FALSE(SchemeHandoff::isPrivateFolder(link));
    EXPECT_FALSE(SchemeHandoff::isPrivateFolder(base.filePath("missing")));

    // A runtime folder that is not this user's is passed over for a private
    // folder of our own in the temp folder, never the temp folder itself.
    // (Qt mends the mode of a runtime folder of our own, but not its owner.)
    if (getuid() != 0) GTEST_SKIP() << "needs root to give the runtime folder to another user";
    ASSERT_EQ(chown(QFile::encodeName(open).constData(), 65534, 65534), 0);
    const QString tmp = base.filePath("tmp");
    QDir().mkpath(tmp);
    EnvFor runtime("XDG_RUNTIME_DIR", open.toUtf8());
    EnvFor temp("TMPDIR", tmp.toUtf8());
    const QString name = SchemeHandoff::serverName();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_NE(QFileInfo(name).path(), tmp);
    EXPECT_NE(QFileInfo(name).path(), open);
    EXPECT_TRUE(SchemeHandoff::isPrivateFolder(QFileInfo(name).path()));
    {
        SchemeHandoff server;
        EXPECT_TRUE(server.listen(name));
    }

    // Folders that someone else made there beforehand are not used: then
    // there is no hand-over at all rather than one through a shared place.
    const QString ours = tmp + "/tavlen-" + QString::number(getuid());
    QDir().mkpath(ours);
    for (const QString& folder : {QFileInfo(name).path(), ours})
        ASSERT_EQ(chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    EXPECT_TRUE(SchemeHandoff::serverName().isEmpty());
    EXPECT_FALSE(SchemeHandoff::send(QUrl("tavlen://auth?g=1"), QString()));
    EXPECT_FALSE(SchemeHandoff::handOver({"tavlen"}, QString()));
}

// The sender checks who listens: a socket that another user put where ours
// should be never receives a grant.
TEST(SchemeHandoff, AGrantIsNeverSentToAnotherUsersSocket) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther);
    const QByteArray path = QFile::encodeName(dir.filePath("handoff"));
    int ready[2], got[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(got), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another user listening, with plain system calls only.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 1) != 0) _exit(3);
        (void)!write(ready[1], "r", 1);
        const int peer = accept(fd, nullptr, nullptr);
        char buf[256];
        pollfd pfd{peer, POLLIN, 0};
        ssize_t n = 0;
        if (poll(&pfd, 1, 3000) > 0) n = read(peer, buf, sizeof buf);
        (void)!write(got[1], n > 0 ? "y" : "n", 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_FALSE(SchemeHandoff::send(QUrl("tavlen://auth?g=secret"), QString::fromLocal8Bit(path), 1000));
    ASSERT_EQ(read(got[0], &c, 1), 1);
    EXPECT_EQ(c, 'n');  // not one byte of the grant
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], got[0], got[1]}) close(fd);
}

// ---- the desktop entry ----

TEST(SchemeHandoff, TheEntryIsWrittenOnlyWhenMissingOrElsewhereAndHasAnIcon) {
    QTemporaryDir home;
    EnvFor data("XDG_DATA_HOME", home.filePath("data").toUtf8());
    const QString entry = SchemeHandoff::desktopEntryPath();
    ASSERT_TRUE(entry.startsWith(home.path()));
    const QString program = QCoreApplication::applicationFilePath();
    EXPECT_TRUE(SchemeHandoff::registrationNeeded(entry, program));
    SchemeHandoff::registerHandler("png bytes");
    QFile written(entry);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.contains("\nIcon=tavlen\n"));
    EXPECT_TRUE(QFile::exists(SchemeHandoff::iconPath()));
    EXPECT_FALSE(SchemeHandoff::registrationNeeded(entry, program));
    EXPECT_TRUE(SchemeHandoff::registrationNeeded(entry, "/elsewhere/tavlen"));
    // In place: a start touches nothing.
    const QDateTime before = QFileInfo(entry).lastModified();
    QTest::qWait(20);
    SchemeHandoff::registerHandler("png bytes");
    EXPECT_EQ(QFileInfo(entry).lastModified(), before);
}
