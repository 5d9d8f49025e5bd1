#pragma once
// Guards for what tests change that outlives them in the process: a test
// (or a fixture, as a member) holds one while it changes that state, and the
// guard puts it back when the test ends, even when a check stopped it early.
// Tests run shuffled and repeated in one process, and the sanitizer stage
// runs a program's tests in a few shared processes, so a test after it must
// find what a fresh process has.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

#include "design/anim.h"
#include "design/paint_log.h"
#include "design/theme.h"
#include "engine/library.h"
#include "service/api.h"
#include "service/api_error.h"
#include "service/clock.h"
#include "service/cookie_jar.h"
#include "service/keychain.h"
#include "service/paths.h"

// The folder the test program's main points the data and preferences at
// before any test runs.
QString testRoot();

// Environment variables, each set again to its value (or unset) at the end.
class EnvGuard {
public:
    EnvGuard(std::initializer_list<const char*> names) {
        for (const char* n : names) saved_.append({n, qEnvironmentVariableIsSet(n) ? std::optional(qgetenv(n)) : std::nullopt});
    }
    ~EnvGuard() { restore(); }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    void restore() const {
        for (const auto& [name, value] : saved_)
            value ? qputenv(name.constData(), *value) : qunsetenv(name.constData());
    }

private:
    QList<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

// Every switch of the program's own that a test may set: the demo and its
// parts, the probe, the first screen, the window's size and theme, the
// service's origin and key, the start-up markers.
struct ProgramEnvGuard : EnvGuard {
    ProgramEnvGuard()
        : EnvGuard{"TAVLEN_DEMO",     "TAVLEN_TAB",   "TAVLEN_SUB",         "TAVLEN_PICTURE",    "TAVLEN_AGENT",
                   "TAVLEN_EMPTY",    "TAVLEN_PROBE", "TAVLEN_EXTREME",     "TAVLEN_SIZE",       "TAVLEN_THEME",
                   "TAVLEN_URL",      "TAVLEN_API_KEY", "TAVLEN_FIRST_FRAME", "TAVLEN_FRAME_COUNT"} {}
};

// The animation clock: instant as it was, and the real time again.
class AnimClockGuard {
public:
    AnimClockGuard() : instant_(tavlen::AnimClock::instant()) {}
    ~AnimClockGuard() {
        tavlen::AnimClock::setManualTime(std::nullopt);
        tavlen::AnimClock::setInstant(instant_);
    }
    AnimClockGuard(const AnimClockGuard&) = delete;
    AnimClockGuard& operator=(const AnimClockGuard&) = delete;

private:
    bool instant_;
};

// The screens' "now": the real time again.
struct ClockGuard {
    ClockGuard() = default;
    ~ClockGuard() { tavlen::Clock::hold(std::nullopt); }
    ClockGuard(const ClockGuard&) = delete;
    ClockGuard& operator=(const ClockGuard&) = delete;
};

// The data and preferences folder: the test program's own again, its
// preferences read afresh from there. Given a folder, it points there at
// once, so members built after it (a store) read that folder's preferences;
// declared after the temporary folder, it is undone before the folder goes.
struct PathsRootGuard {
    PathsRootGuard() = default;
    explicit PathsRootGuard(const QString& root) { tavlen::Paths::setRootForTests(root); }
    ~PathsRootGuard() { tavlen::Paths::setRootForTests(testRoot()); }
    PathsRootGuard(const PathsRootGuard&) = delete;
    PathsRootGuard& operator=(const PathsRootGuard&) = delete;
};

// The shared client: its origin (and the host the connection texts name),
// its key and its body limit as they were, and no cookies.
class SharedApiGuard {
public:
    SharedApiGuard() : base_(tavlen::API::shared().base()), key_(tavlen::API::shared().key()) {}
    ~SharedApiGuard() {
        tavlen::API& api = tavlen::API::shared();
        tavlen::API::resetSharedForTests(base_);
        api.setKey(key_);
        api.setLongestBodyForTests(tavlen::API::longestBody);
        tavlen::CookieJar::shared()->clear();
    }
    SharedApiGuard(const SharedApiGuard&) = delete;
    SharedApiGuard& operator=(const SharedApiGuard&) = delete;

private:
    QUrl base_;
    std::optional<QString> key_;
};

// The secret store: an empty one in memory again, as the test program's main
// sets before any test.
struct KeychainGuard {
    KeychainGuard() = default;
    ~KeychainGuard() { tavlen::Keychain::setStoreForTests(std::make_shared<tavlen::MemorySecretStore>()); }
    KeychainGuard(const KeychainGuard&) = delete;
    KeychainGuard& operator=(const KeychainGuard&) = delete;
};

// The theme: the forcing variable and the desktop's answer as they were,
// applied again with the preferences then in force (so a fixture declares
// it before its PathsRootGuard, which puts the preferences back first).
class ThemeGuard {
public:
    ThemeGuard() : env_{"TAVLEN_THEME"}, systemDark_(tavlen::Theme::instance().systemDark()) {}
    ~ThemeGuard() {
        env_.restore();
        if (tavlen::Theme::instance().systemDark() != systemDark_) tavlen::Theme::instance().setSystemDark(systemDark_);
        tavlen::Theme::instance().apply();
    }
    ThemeGuard(const ThemeGuard&) = delete;
    ThemeGuard& operator=(const ThemeGuard&) = delete;

private:
    EnvGuard env_;
    std::optional<bool> systemDark_;
};

// The frame counts: not counted any more.
struct FrameCountGuard {
    FrameCountGuard() = default;
    ~FrameCountGuard() { tavlen::FrameTicker::countFrames(false); }
    FrameCountGuard(const FrameCountGuard&) = delete;
    FrameCountGuard& operator=(const FrameCountGuard&) = delete;
};

// The paint log: on or off as it was, and emptied of what this test drew.
class PaintLogGuard {
public:
    PaintLogGuard() : on_(tavlen::PaintLog::on()) {}
    ~PaintLogGuard() {
        tavlen::PaintLog::setOn(on_);
        tavlen::PaintLog::takeTexts();
        tavlen::PaintLog::takeMarks();
        tavlen::PaintLog::takeBoxes();
        tavlen::PaintLog::takeDrops();
    }
    PaintLogGuard(const PaintLogGuard&) = delete;
    PaintLogGuard& operator=(const PaintLogGuard&) = delete;

private:
    bool on_;
};

// The library's demo artist: the one given (none: the plain drawing), which
// also drops one that holds a test's locals.
class DemoArtistGuard {
public:
    explicit DemoArtistGuard(tavlen::Library::DemoArtist back = {}) : back_(std::move(back)) {}
    ~DemoArtistGuard() { tavlen::Library::setDemoArtist(std::move(back_)); }
    DemoArtistGuard(const DemoArtistGuard&) = delete;
    DemoArtistGuard& operator=(const DemoArtistGuard&) = delete;

private:
    tavlen::Library::DemoArtist back_;
};

// What a fixture that starts a Store and its window changes for the whole
// process, put back when it ends. The theme is declared before the folder,
// so it is applied again with the test program's preferences.
struct StoreFixtureGuards {
    ThemeGuard themeBack;
    PathsRootGuard rootBack;
    SharedApiGuard apiBack;
    KeychainGuard keysBack;
    AnimClockGuard animBack;
    ProgramEnvGuard envBack;
};

