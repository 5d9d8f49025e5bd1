#pragma once
#include <QObject>
#include <QString>
#include <QUrl>
#include <QCoroTask>

#include "service/stream.h"
#include <exception>
#include <functional>
#include <optional>

namespace tavlen {

// A failure of the desktop sign-in that is not the service's, so that no
// message is shown for it: the user cancelled the pending sign-in (or a new
// one replaced it), or the redemption's transfer failed.
class AuthFlowError : public std::exception {
public:
    enum class Kind { cancelled, transfer };
    explicit AuthFlowError(Kind kind) : kind(kind) {}
    Kind kind;
    const char* what() const noexcept override {
        return kind == Kind::cancelled ? "sign-in cancelled" : "sign-in transfer failed";
    }
};

// The desktop sign-in through the service's web page in the system browser.
//
// `signIn(provider)` opens "/api/auth/desktop" with a fresh PKCE challenge and
// waits for the browser to come back with a "tavlen:" address carrying the
// grant; `deliver()` is how that address reaches the flow (the scheme handler
// hands it over, see SchemeHandoff). The grant is then redeemed with the
// verifier; the service answers with its session cookies. Only a successful
// redemption drops the service key and its keychain item, so a sign-in that
// fails or is cancelled leaves the key session as it was.
//
// An address is taken only while a run is pending and only with the scheme
// "tavlen"; `cancel()` ends a pending run (it throws AuthFlowError::cancelled).
// `browse(url)` runs the browser part alone (the OAuth linking uses it).
class AuthFlow : public QObject {
    Q_OBJECT
public:
    struct Pkce {
        QString verifier;   // 43 characters of base64url
        QString challenge;  // base64url SHA-256 of the verifier
    };

    explicit AuthFlow(QObject* parent = nullptr);

    // Throws APIError (network when the page cannot be opened; server "desktop"
    // 400 for a callback without a grant; server "desktop_expired" 400 for an
    // expired grant) or AuthFlowError.
    QCoro::Task<void> signIn(QString provider);
    // Opens the page and returns the callback address. Only https, or http on
    // a loopback address, is opened; anything else throws APIError::network.
    QCoro::Task<QUrl> browse(QUrl url);
    static Pkce pkce();

    // A callback address that reached the program; true when a pending run took it.
    bool deliver(const QUrl& address);
    // The user gave up the pending sign-in.
    void cancel();
    bool isPending() const { return pending_; }

    // Whether an address may be opened in the browser.
    static bool isOpenable(const QUrl& url);
    // The grant of a callback address: the first query item "g" with a value
    // ("g=" gives the empty grant); none when there is no such item.
    static std::optional<QString> grantOf(const QUrl& callback);

    // How a page is shown: QDesktopServices::openUrl unless a test sets its own.
    std::function<bool(const QUrl&)> opener;

Q_SIGNALS:
    void pendingChanged(bool pending);
    // A run ended (an address arrived, it was cancelled or replaced).
    void settled();

private:
    void wake();

    Waiters waiters_;
    quint64 run_ = 0;
    bool pending_ = false;
    std::optional<QUrl> result_;
};

}  // namespace tavlen
