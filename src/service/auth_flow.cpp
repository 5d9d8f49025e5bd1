/*
 * Runs the browser sign-in as coroutines: signIn() makes a verifier and its challenge, browse()
 * opens the page and waits, deliver() or cancel() settles the wait, and redeem() hands the grant
 * back to the service. The waiting and the settling side meet in pending_ and result_, while run_
 * tells a run whether a newer one has replaced it. Only the challenge goes into the page's
 * address; the verifier stays in signIn() until the redemption. No lock guards these members, so
 * the calls belong on one thread.
 */
#include "service/auth_flow.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>

#include "service/api.h"
#include "service/keychain.h"

namespace tavlen {

namespace {

QString base64url(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString encoded(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

}  // namespace

AuthFlow::AuthFlow(QObject* parent) : QObject(parent) {}

AuthFlow::Pkce AuthFlow::pkce() {
    // Eight 32-bit words are 32 bytes, or 256 bits; at 6 bits a character, unpadded base64url
    // makes 43 characters of them. The challenge hashes that text, not the raw bytes.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char*>(words), sizeof words);
    Pkce pair;
    pair.verifier = base64url(bytes);
    pair.challenge = base64url(QCryptographicHash::hash(pair.verifier.toUtf8(), QCryptographicHash::Sha256));
    return pair;
}

bool AuthFlow::isOpenable(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost")) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::optional<QString> AuthFlow::grantOf(const QUrl& callback) {
    if (!callback.isValid() || !callback.hasQuery()) return std::nullopt;
    // Read by hand: a Qt query view cannot tell "g" from "g=".
    const QString query = callback.query(QUrl::FullyEncoded);
    // Splitting comes before decoding, so an encoded "&" or "=" stays inside its value:
    // "x=1&g=a%26b" gives "a&b". The first item named "g" decides: a bare "g" gives no grant even
    // if "g=x" follows.
    for (const QString& item : query.split(QLatin1Char('&'))) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString name = QUrl::fromPercentEncoding((eq < 0 ? item : item.left(eq)).toUtf8());
        if (name != QLatin1String("g")) continue;
        if (eq < 0) return std::nullopt;
        return QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8());
    }
    return std::nullopt;
}

bool AuthFlow::deliver(const QUrl& address) {
    if (!pending_ || address.scheme().compare(QLatin1String("tavlen"), Qt::CaseInsensitive) != 0) return false;
    // The state is settled before the signal, so a slot that asks isPending() sees false and a
    // second address is turned away.
    result_ = address;
    pending_ = false;
    Q_EMIT pendingChanged(false);
    wake();
    return true;
}

void AuthFlow::cancel() {
    if (!pending_) return;
    pending_ = false;
    result_.reset();
    Q_EMIT pendingChanged(false);
    wake();
}

void AuthFlow::wake() {
    // The waiting run resumes from the event loop, never inside the call
    // that settled it.
    waiters_.wakeAll(this);
    Q_EMIT settled();
}

QCoro::Task<QUrl> AuthFlow::browse(QUrl url) {
    if (!isOpenable(url)) throw APIError::network();
    // If run 1 waits and browse() is called again, run_ becomes 2 and pending_ stays true without
    // a signal; run 1 wakes, finds that its number differs and throws cancelled.
    const quint64 run = ++run_;
    const bool wasPending = pending_;
    pending_ = true;
    result_.reset();
    if (wasPending)
        wake();  // the run before is replaced
    else
        Q_EMIT pendingChanged(true);

    const bool opened = opener ? opener(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        // The opener may itself have started a newer run, whose pending state must not be cleared
        // here.
        if (run_ == run) {
            pending_ = false;
            Q_EMIT pendingChanged(false);
        }
        throw APIError::network();
    }
    QPointer<AuthFlow> self(this);
    while (self && run_ == run && pending_) co_await waiters_.wait();
    // self is tested first, because the members are gone if the flow was destroyed during the
    // wait. An empty result_ is what cancel() leaves behind.
    if (!self || run_ != run || !result_) throw AuthFlowError(AuthFlowError::Kind::cancelled);
    const QUrl callback = *result_;
    result_.reset();
    co_return callback;
}

QCoro::Task<void> AuthFlow::signIn(QString provider) {
    const Pkce pair = pkce();
    API& api = API::shared();
    QUrl page = api.base().resolved(QUrl(QStringLiteral("/api/auth/desktop")));
    page.setQuery(QStringLiteral("ch=") + encoded(pair.challenge) + QStringLiteral("&port=app&p=") + encoded(provider),
                  QUrl::StrictMode);
    const QUrl callback = co_await browse(page);
    const auto grant = grantOf(callback);
    if (!grant) throw APIError::server(QStringLiteral("desktop"), 400);
    // The client holds one credential, never both: the key and its item go
    // before the grant can set the web session, so a redemption that fails
    // leaves the client signed out rather than half in two sessions.
    api.setKey(std::nullopt);
    Keychain::remove();
    co_await api.redeem(*grant, pair.verifier);
}

QCoro::Task<void> API::redeem(QString grant, QString verifier) {
    QUrl url = base().resolved(QUrl(QStringLiteral("/api/auth/desktop/redeem")));
    url.setQuery(QStringLiteral("g=") + encoded(grant) + QStringLiteral("&v=") + encoded(verifier), QUrl::StrictMode);
    // A request of its own: none of the client's headers, no key.
    HttpRequest req;
    req.http = QNetworkRequest(url);
    req.method = "GET";
    Response reply;
    try {
        reply = co_await perform(std::move(req));
    } catch (const APIError&) {
        throw AuthFlowError(AuthFlowError::Kind::transfer);
    }
    // The reply's address tells an expired grant apart, so this is reported as the service's
    // error, unlike a failed transfer above.
    if (reply.url.toString(QUrl::FullyEncoded).contains(QLatin1String("login=error"))) {
        throw APIError::server(QStringLiteral("desktop_expired"), 400);
    }
}

}  // namespace tavlen
