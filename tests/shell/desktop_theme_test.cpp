// The "system" theme follows the desktop while the window runs: a settings
// portal on a session bus of the test's own answers the reads and announces
// changes, and the window's colours and its animations follow, whether the
// portal was there before the window or came after it.
//
// The session bus of a process is chosen once, when it is first used, so
// each case runs in a child of this test program whose bus is the private
// one; the child holds the portal double and the window.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>

#include "design/anim.h"
#include "design/theme.h"
#include "shell_fixture.h"
#include "support/private_bus.h"
#include "window/app_root.h"
#include "support/child_test.h"

using namespace tavlen;

namespace {

const char* kLaterVar = "TAVLEN_TEST_PORTAL_LATER";
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kInterface = QStringLiteral("org.gnome.desktop.interface");

// A settings portal of an older kind: it knows "Read" only (its answer a
// variant wrapped in another, as the portal sends it), and says so to a
// "ReadOne".
class PortalDouble : public QDBusVirtualObject {
public:
    QHash<QString, QVariant> values;  // "namespace key" to value

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& conn) override {
        const QList<QVariant> args = message.arguments();
        if (message.member() != QLatin1String("Read") || args.size() != 2) {
            conn.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
            return true;
        }
        const QString name = args[0].toString() + QLatin1Char(' ') + args[1].toString();
        if (!values.contains(name)) {
            conn.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), name));
            return true;
        }
        const QVariant inner = QVariant::fromValue(QDBusVariant(values.value(name)));
        conn.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    // Changes a setting as the desktop does, announcing it.
    void change(const QDBusConnection& conn, const QString& ns, const QString& key, const QVariant& value) {
        values.insert(ns + QLatin1Char(' ') + key, value);
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kSettings, QStringLiteral("SettingChanged"));
        signal << ns << key << QVariant::fromValue(QDBusVariant(value));
        conn.send(signal);
    }
};

class DesktopThemeChild : public ShellFixture {
protected:
    // How light the window looks: the mean grey of all it shows.
    static int lightness(QWidget& window) {
        const QImage img = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        qint64 sum = 0, n = 0;
        for (int y = 0; y < img.height(); y += 4)
            for (int x = 0; x < img.width(); x += 4, ++n) sum += qGray(img.pixel(x, y));
        return n ? int(sum / n) : 0;
    }
    bool looks(QWidget& window, bool dark) {
        return settleUntil([&] { return Theme::dark() == dark && (lightness(window) < 128) == dark; });
    }
};

}  // namespace

// Runs in the child only, on the private bus.
TEST_F(DesktopThemeChild, DISABLED_FollowsThePortal) {
    const bool later = qEnvironmentVariable(kLaterVar) == QLatin1String("1");
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    QDBusConnection conn =
        QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("portal-double"));
    ASSERT_TRUE(conn.isConnected());
    PortalDouble portal;
    portal.values.insert(kAppearance + " color-scheme", QVariant::fromValue(2u));  // light
    portal.values.insert(kInterface + " enable-animations", true);
    auto appear = [&] {
        ASSERT_TRUE(conn.registerVirtualObject(kPath, &portal));
        ASSERT_TRUE(conn.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    };
    if (!later) appear();

    // As the program starts.
    Motion::readFromDesktop();
    setTheme("system");
    startDemo();
    AppRoot root(*store);
    root.resize(1000, 700);
    root.show();
    settle();

    if (later) {
        // Nothing answered: the default look, dark.
        ASSERT_TRUE(looks(root, true));
        appear();
    }
    EXPECT_TRUE(looks(root, false)) << "the scheme the portal holds";

    portal.change(conn, kAppearance, "color-scheme", QVariant::fromValue(1u));
    EXPECT_TRUE(looks(root, true)) << "switched to dark";
    portal.change(conn, kAppearance, "color-scheme", QVariant::fromValue(0u));
    EXPECT_TRUE(looks(root, false)) << "the desktop's default, light";

    AnimClock::setInstant(false);
    portal.change(conn, kInterface, "enable-animations", false);
    EXPECT_TRUE(settleUntil([] { return Motion::reduced() && AnimClock::instant(); })) << "motion reduced";
    portal.change(conn, kInterface, "enable-animations", true);
    EXPECT_TRUE(settleUntil([] { return !Motion::reduced() && !AnimClock::instant(); })) << "motion back";
    AnimClock::setInstant(true);
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-double"));
}

TEST(DesktopTheme, TheSystemThemeFollowsThePortalThereAtStartOrComingLater) {
    for (const char* later : {"0", "1"}) {
        PrivateBus bus;
        ASSERT_TRUE(bus.start()) << "dbus-daemon must be installed";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
        env.insert(QString::fromLatin1(kLaterVar), QString::fromLatin1(later));
        const ChildTest child = runChildTest(QStringLiteral("DesktopThemeChild.DISABLED_FollowsThePortal"), env);
        EXPECT_TRUE(child.passed()) << "later=" << later << "\n" << child.out.constData();
    }
}
