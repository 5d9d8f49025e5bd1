// The first frame of a start never waits for the desktop's settings portal.
// The program runs on a session bus of its own whose portal takes every call
// and never answers; the start-up marker then reports how many portal reads
// were still open when the window first painted.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "support/private_bus.h"
#include "support/source_dir.h"

namespace {

// A settings portal that receives and never replies.
class SilentPortal : public QDBusVirtualObject {
public:
    QStringList calls;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        calls << message.member();
        return true;  // taken, and never answered
    }
    QString introspect(const QString&) const override { return {}; }
};


}  // namespace

TEST(StartupPortal, TheFirstFrameComesWhileThePortalStillHasNotAnswered) {
    PrivateBus bus;
    bus.connections << QStringLiteral("portal-double");
    ASSERT_TRUE(bus.start()) << "dbus-daemon must be installed";
    QDBusConnection conn = QDBusConnection::connectToBus(bus.address, QStringLiteral("portal-double"));
    ASSERT_TRUE(conn.isConnected());
    ASSERT_TRUE(conn.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    SilentPortal portal;
    ASSERT_TRUE(conn.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + "/config");
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + "/data");
    // A runtime folder of its own: a copy of the program running beside the
    // test would otherwise take this start as a second instance and end it.
    QTemporaryDir runtime;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("TAVLEN_DEMO"), QStringLiteral("1"));
    env.insert(QStringLiteral("TAVLEN_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("TAVLEN_THEME"), QStringLiteral("system"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(appBinary(), {});
    ASSERT_TRUE(app.waitForStarted(10000));

    // Turn this process's loop so the double takes the calls as they come.
    QByteArray out;
    const QRegularExpression first(QStringLiteral("first frame .*portal_waiting=(\\d+)"));
    QRegularExpressionMatch m;
    // The marker is matched against everything read, the last read after the
    // program ended included: it prints the marker and quits at once, so its
    // end and its last line often arrive together.
    QDeadlineTimer deadline(60000);
    for (;;) {
        const bool ended = app.state() == QProcess::NotRunning;
        out += app.readAllStandardOutput();
        m = first.match(QString::fromUtf8(out));
        if (m.hasMatch() || ended || deadline.hasExpired()) break;
        app.waitForReadyRead(50);
        QCoreApplication::processEvents();
    }
    app.kill();
    app.waitForFinished(5000);
    ASSERT_TRUE(m.hasMatch()) << out.constData();
    // Both the colour scheme and the reduce-motion wish were asked for, and
    // the window painted while neither had been answered.
    EXPECT_EQ(m.captured(1).toInt(), 2);
    // The calls were sent before the frame; the double may still be taking them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return portal.calls.size() >= 2; }, 30000))
        << portal.calls.join(',').toStdString();
    EXPECT_TRUE(portal.calls.contains(QStringLiteral("ReadOne")));
}
