#pragma once
#include <QWidget>

#include "design/anim.h"

class QLineEdit;
class QLabel;

namespace tavlen {

class Store;
class TextBlock;
class OutlineButton;
class ShellButton;

// The whole window of a signed-out user: sign-in through Google or GitHub,
// or with a service key typed into a masked field.
class LoginView : public QWidget {
    Q_OBJECT
public:
    explicit LoginView(Store& store, QWidget* parent = nullptr);

    bool withKey() const { return withKey_; }
    void toggleMode();
    QLineEdit* keyEdit() const { return keyEdit_; }
    OutlineButton* googleButton() const { return google_; }
    OutlineButton* githubButton() const { return github_; }
    ShellButton* submitButton() const { return submit_; }
    ShellButton* toggleButton() const { return toggle_; }
    // Shown while a web sign-in waits for the browser: gives it up.
    ShellButton* cancelButton() const { return cancel_; }
    QWidget* errorBanner() const { return banner_; }
    // The text under the title; it changes with the mode.
    TextBlock* leadText() const { return lead_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void layoutForm();
    void cancelWebSignIn();

    Store& store_;
    bool withKey_ = false;
    QWidget* wordmark_;
    QWidget* form_;
    TextBlock* lead_;
    QWidget* banner_;
    QLabel* bannerText_;
    QWidget* webBody_;
    QWidget* keyBody_;
    OutlineButton* google_;
    OutlineButton* github_;
    QWidget* keyField_;
    QLineEdit* keyEdit_;
    ShellButton* submit_;
    ShellButton* toggle_;
    bool wasBusy_ = false;
    ShellButton* cancel_;
    bool escapeWatched_ = false;
    QWidget* dots_;
    FrameTicker ticker_{this};
};

}  // namespace tavlen
