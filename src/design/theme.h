#pragma once
#include <QDBusMessage>
#include <QObject>
#include <QPalette>
#include <QString>
#include <optional>

class QWidget;

namespace tavlen {

// The stored theme.
enum class ThemeMode { Dark, Light, System };

// The theme in force for the whole window. The stored preference "theme"
// (default "dark") can be forced for one run by the environment variable
// TAVLEN_THEME; "system" follows the desktop's colour scheme, read from the
// freedesktop appearance portal and followed while the program runs (dark
// when no portal answers). A change repaints every widget and refreshes the
// application palette so native editors, scroll bars and menus match.
class Theme : public QObject {
    Q_OBJECT
public:
    static Theme& instance();

    // Whether colours resolve to their dark values right now.
    static bool dark();
    static ThemeMode mode();

    // The rule that picks the mode: a non-empty environment value wins even
    // when it names no theme; otherwise the stored value; anything that is
    // not "light" or "system" counts as dark.
    static ThemeMode modeFor(const QString& env, const QString& stored);
    static ThemeMode parse(const QString& raw);

    // Reads the environment and the stored preference again and applies them.
    void apply();
    // The account menu's theme choice: stores "light", "dark" or "system"
    // and applies it at once.
    void setStored(const QString& raw);
    // The desktop's scheme as the portal last told it: true dark, false
    // light, none when nothing answered.
    std::optional<bool> systemDark() const { return systemDark_; }
    // Tests and the portal listener set the desktop's answer directly.
    void setSystemDark(std::optional<bool> dark);

    // A palette for native editors and the application, from the tokens.
    static QPalette palette();

Q_SIGNALS:
    // Sent while the old colours are still in force, so a view can keep a
    // picture of them to fade from.
    void aboutToChange();
    void changed();

private:
    Theme();
    void queryPortal();
    void update(ThemeMode m, bool dark);
    Q_SLOT void onPortalSetting(const QDBusMessage& message);

    ThemeMode mode_ = ThemeMode::Dark;
    bool dark_ = true;
    bool portalAsked_ = false;
    std::optional<bool> systemDark_;
};

// Applies the theme once to the window's root content: the root takes the
// window background and the application palette follows the tokens.
void tavlenTheme(QWidget* root);

// How many reads of the desktop's settings portal are still unanswered; the
// start-up marker reports it, so a test can see a frame that did not wait.
int portalReadsWaiting();

// The desktop's "reduce motion" wish (GNOME's enable-animations read through
// the settings portal). Off when nothing says so. Turning it on makes every
// animation jump to its end (AnimClock::setReduced) and every continuous
// drawing show its still picture, but the busy signs (spinners, the waiting
// line's sweep, the help panel's dots) go on moving; turning it off sets
// everything moving again.
namespace Motion {
bool reduced();
// Follows a new wish of the desktop's, whichever way.
void set(bool reduced);
// Asks the desktop once and applies the answer when it comes; called at
// start-up, it never waits.
void readFromDesktop();
}  // namespace Motion

}  // namespace tavlen
