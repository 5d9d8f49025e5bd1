#include "design/theme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <functional>
#include <QWidget>
#include <atomic>

#include "service/paths.h"
#include "design/anim.h"
#include "design/scroll_style.h"
#include "design/t.h"

namespace tavlen {

namespace {

std::atomic<bool> g_dark{true};

const char* kPortalService = "org.freedesktop.portal.Desktop";
const char* kPortalPath = "/org/freedesktop/portal/desktop";
const char* kPortalSettings = "org.freedesktop.portal.Settings";

QVariant unwrap(QVariant v) {
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = qvariant_cast<QDBusVariant>(v).variant();
    return v;
}

// Asks the desktop's settings portal for one setting without waiting for it:
// `done` runs on the main thread with the value, or with nothing when no
// portal answers (no session bus, no portal, unknown key, no reply in time).
// A portal that is slow to start, as just after login, never holds up the
// window.
int g_portalReadsWaiting = 0;

void readPortal(const QString& ns, const QString& key, QObject* context,
                std::function<void(std::optional<QVariant>)> done, const char* method = "ReadOne") {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(std::nullopt);
        return;
    }
    QDBusMessage msg = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, method);
    msg << ns << key;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(msg, 2000), context);
    ++g_portalReadsWaiting;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [ns, key, context, done = std::move(done), method](QDBusPendingCallWatcher* w) mutable {
                         --g_portalReadsWaiting;
                         w->deleteLater();
                         const QDBusMessage reply = w->reply();
                         if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                             done(unwrap(reply.arguments().constFirst()));
                         } else if (reply.type() == QDBusMessage::ErrorMessage &&
                                    reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") &&
                                    QByteArray(method) == "ReadOne") {
                             // An older portal knows only "Read".
                             readPortal(ns, key, context, std::move(done), "Read");
                         } else {
                             done(std::nullopt);
                         }
                     });
}

// The appearance portal's colour scheme: 1 prefers dark, 2 prefers light,
// 0 is the desktop's default look, which is light.
std::optional<bool> schemeIsDark(const QVariant& v) {
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!ok) return std::nullopt;
    return scheme == 1;
}

bool g_reduced = false;
// Whether the start asked the desktop for its reduce-motion wish.
bool g_motionAsked = false;

}  // namespace

Theme& Theme::instance() {
    static Theme* t = new Theme();
    return *t;
}

Theme::Theme() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Heard from whoever sends it on the portal's path: the portal often
    // starts after the window, as just after login, and a subscription tied
    // to its name would wait on an owner that is not there yet. The slot
    // takes the whole message: Qt finds a slot's argument types by their
    // registered names, and a QDBusVariant argument is refused until
    // something else in the program has registered that type.
    if (!bus.connect(QString(), kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
                     SLOT(onPortalSetting(QDBusMessage))))
        qWarning("Theme: cannot listen to the desktop's setting changes: %s",
                 qPrintable(bus.lastError().message()));
    // A portal that starts (or starts again) after the window is asked
    // again: the desktop's scheme may differ from what the window shows and
    // never change, so no change would ever tell it.
    auto* watcher =
        new QDBusServiceWatcher(kPortalService, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        if (portalAsked_) queryPortal();
        if (g_motionAsked) Motion::readFromDesktop();
    });
}

bool Theme::dark() {
    return g_dark.load(std::memory_order_relaxed);
}
ThemeMode Theme::mode() {
    return instance().mode_;
}

ThemeMode Theme::parse(const QString& raw) {
    if (raw == QLatin1String("light")) return ThemeMode::Light;
    if (raw == QLatin1String("system")) return ThemeMode::System;
    return ThemeMode::Dark;
}

ThemeMode Theme::modeFor(const QString& env, const QString& stored) {
    return parse(env.isEmpty() ? stored : env);
}

void Theme::apply() {
    const QString env = qEnvironmentVariable("TAVLEN_THEME");
    const QString stored = Paths::prefs().value(QStringLiteral("theme"), QStringLiteral("dark")).toString();
    const ThemeMode m = modeFor(env, stored);
    if (m == ThemeMode::System && !portalAsked_) queryPortal();
    bool d = true;
    if (m == ThemeMode::Light)
        d = false;
    else if (m == ThemeMode::System)
        d = systemDark_.value_or(true);
    update(m, d);
}

void Theme::setStored(const QString& raw) {
    Paths::prefs().setValue(QStringLiteral("theme"), raw);
    apply();
}

void Theme::setSystemDark(std::optional<bool> dark) {
    portalAsked_ = true;
    systemDark_ = dark;
    if (mode_ == ThemeMode::System) update(mode_, dark.value_or(true));
}

void Theme::queryPortal() {
    portalAsked_ = true;
    // Until the answer comes, "system" looks as the default does.
    readPortal(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), this,
               [this](std::optional<QVariant> v) { setSystemDark(v ? schemeIsDark(*v) : std::nullopt); });
}

void Theme::onPortalSetting(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    if (args.size() != 3 || args[0].typeId() != QMetaType::QString || args[1].typeId() != QMetaType::QString)
        return;
    const QString ns = args[0].toString(), key = args[1].toString();
    const QVariant value = unwrap(args[2]);
    if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) {
        setSystemDark(schemeIsDark(value));
    } else if (ns == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations")) {
        if (value.typeId() != QMetaType::Bool) return;
        Motion::set(!value.toBool());
    }
}

void Theme::update(ThemeMode m, bool d) {
    const bool changedLook = d != dark_ || !qApp || qApp->palette() != palette();
    mode_ = m;
    // The old colours are still in force while the picture is taken.
    if (changedLook && d != dark_) Q_EMIT aboutToChange();
    dark_ = d;
    g_dark.store(d, std::memory_order_relaxed);
    if (!changedLook) return;
    if (qobject_cast<QApplication*>(qApp)) {
        ScrollStyle::install();
        QApplication::setPalette(palette());
        for (QWidget* w : QApplication::allWidgets()) w->update();
    }
    Q_EMIT changed();
}

QPalette Theme::palette() {
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, T::bg());
        p.setColor(group, QPalette::WindowText, T::fg());
        p.setColor(group, QPalette::Base, T::bg());
        p.setColor(group, QPalette::AlternateBase, T::surface2());
        p.setColor(group, QPalette::Text, T::fg());
        p.setColor(group, QPalette::PlaceholderText, T::faint());
        p.setColor(group, QPalette::Button, T::accent());
        p.setColor(group, QPalette::ButtonText, T::fg());
        p.setColor(group, QPalette::BrightText, T::fg());
        p.setColor(group, QPalette::ToolTipBase, T::card());
        p.setColor(group, QPalette::ToolTipText, T::fg());
        p.setColor(group, QPalette::Highlight, T::link(0.35));
        p.setColor(group, QPalette::HighlightedText, T::fg());
        p.setColor(group, QPalette::Link, T::link());
        p.setColor(group, QPalette::Light, T::line2());
        p.setColor(group, QPalette::Midlight, T::line2());
        p.setColor(group, QPalette::Mid, T::line2());
        p.setColor(group, QPalette::Dark, T::line());
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 90));
    }
    p.setColor(QPalette::Disabled, QPalette::Text, T::muted());
    p.setColor(QPalette::Disabled, QPalette::WindowText, T::muted());
    p.setColor(QPalette::Disabled, QPalette::ButtonText, T::muted());
    return p;
}

void tavlenTheme(QWidget* root) {
    Theme::instance().apply();
    if (!root) return;
    root->setAutoFillBackground(true);
    root->setPalette(Theme::palette());
    QObject::connect(&Theme::instance(), &Theme::changed, root, [root] { root->setPalette(Theme::palette()); });
}

int portalReadsWaiting() {
    return g_portalReadsWaiting;
}

namespace Motion {

bool reduced() {
    return g_reduced;
}

void readFromDesktop() {
    g_motionAsked = true;
    Theme& theme = Theme::instance();  // listens for later changes
    readPortal(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), &theme,
               [](std::optional<QVariant> v) {
                   if (!v || v->typeId() != QMetaType::Bool) return;
                   // Asked again when the portal comes back, the answer may
                   // take the wish back as well as give it.
                   const bool reduced = !v->toBool();
                   if (reduced != g_reduced) Motion::set(reduced);
               });
}

void set(bool reduced) {
    g_reduced = reduced;
    AnimClock::setReduced(reduced);
}

}  // namespace Motion

}  // namespace tavlen
