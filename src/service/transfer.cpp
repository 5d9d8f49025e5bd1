#include "service/transfer.h"

#include <QCoreApplication>
#include <QNetworkCookieJar>
#include <vector>

#include "service/account_gate.h"
#include "service/bounded_start.h"

namespace tavlen {

namespace {

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

constexpr int maxRedirects = 20;

// The most of a reply Qt holds before the client has read it. Qt's transfer
// thread reads a socket for as long as it has bytes: a body sent faster
// than it is taken would keep that thread reading, deaf to an abort, and
// pile up without end. With a bound it stops at the bound and waits. What
// one turn of the loop reads is that much at most, and the events it brings
// are handed on in the same turn: a smaller bound keeps a key typed beside
// a flood from waiting behind a megabyte of events.
constexpr qint64 kReadBuffer = 1 << 18;

std::vector<QNetworkAccessManager*>& lastingManagers() {
    static std::vector<QNetworkAccessManager*> managers;
    return managers;
}

// Every transfer that exists, for a leave to abort and a program's end to
// wait for. Made and ended on the main thread only.
std::vector<Transfer*>& everyTransfer() {
    static std::vector<Transfer*> all;
    return all;
}

void endLastingManagers() {
    auto& managers = lastingManagers();
    while (!managers.empty()) {
        delete managers.back();
        managers.pop_back();
    }
}

}  // namespace

QNetworkAccessManager* lastingManager() {
    if (lastingManagers().empty()) qAddPostRoutine(endLastingManagers);
    auto* manager = new QNetworkAccessManager;
    lastingManagers().push_back(manager);
    return manager;
}

Transfer* Transfer::start(QNetworkAccessManager* session, HttpRequest request, QObject* parent) {
    auto* t = new Transfer(session, std::move(request), parent);
    t->send();
    return t;
}

Transfer::Transfer(QNetworkAccessManager* session, HttpRequest request, QObject* parent)
    : QObject(parent), session_(session), request_(std::move(request)), origin_(request_.http.url()) {
    total_.setSingleShot(true);
    connect(&total_, &QTimer::timeout, this, [this] {
        if (finished_ || !reply_) return;
        ending_ = NetworkError::Ending::timedOut;
        reply_->abort();
    });
    if (request_.totalTimeoutMs > 0) total_.start(request_.totalTimeoutMs);
    everyTransfer().push_back(this);
}

int Transfer::live() {
    return int(everyTransfer().size());
}

Transfer::~Transfer() {
    std::erase(everyTransfer(), this);
    // The reply goes before the manager it was sent on.
    if (QNetworkReply* reply = reply_) {
        reply->disconnect(this);
        delete reply;
    }
}

QNetworkAccessManager* Transfer::manager() {
    if (!request_.freshConnection) return session_;
    if (!own_) {
        own_ = std::make_unique<QNetworkAccessManager>();
        own_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        if (QNetworkCookieJar* jar = session_->cookieJar()) {
            // Taking the jar makes this manager its parent; it stays the session's.
            QObject* owner = jar->parent();
            own_->setCookieJar(jar);
            jar->setParent(owner);
        }
    }
    return own_.get();
}

void Transfer::send() {
    if (!session_) {
        finish(APIError::network());
        return;
    }
    // The last step before the wire: a request of an account left, or asked
    // while none is signed in, never goes.
    if (!AccountGate::admits(request_)) {
        ending_ = NetworkError::Ending::cancelled;
        finish(APIError::connection(NetworkError::cancelled));
        return;
    }
    QNetworkAccessManager* manager = this->manager();
    QNetworkRequest http = request_.http;
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    http.setTransferTimeout(request_.timeoutMs);
    QNetworkReply* reply = BoundedStart::send(manager, http, request_.method, request_.body, kReadBuffer);
    reply->setParent(this);
    reply_ = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &Transfer::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == reply_ && head_) Q_EMIT readyRead();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (reply != reply_) return;
        received_ = received;
        announced_ = total;
    });
    connect(reply, &QNetworkReply::finished, this, &Transfer::onFinished);
}

void Transfer::onMetaData() {
    if (head_ || finished_ || !reply_) return;
    const int status = NetworkError::httpStatus(reply_);
    if (status == 0) return;
    const bool redirect = (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
                          !reply_->rawHeader("Location").isEmpty();
    if (redirect) return;  // followed when this reply finishes
    head_ = true;
    Q_EMIT head();
}

void Transfer::onFinished() {
    if (finished_) return;
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply && reply != reply_) return;  // a reply left behind by a redirect
    if (!reply_) return;
    if (ending_ == NetworkError::Ending::none && !head_ && followRedirect()) return;
    if (!head_ && NetworkError::httpStatus(reply_) != 0) {
        head_ = true;
        Q_EMIT head();
    }
    std::optional<APIError> failure = NetworkError::failure(reply_, ending_);
    // Qt 6.4 can end a reply whose connection dropped mid-body without an
    // error; a body shorter than its Content-Length is a lost connection.
    if (!failure && announced_ > 0 && received_ < announced_)
        failure = APIError::connection(NetworkError::connectionLost);
    finish(std::move(failure));
}

bool Transfer::followRedirect() {
    const int status = NetworkError::httpStatus(reply_);
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return false;
    const QByteArray location = reply_->rawHeader("Location");
    if (location.isEmpty()) return false;
    const QUrl current = reply_->url();
    const QUrl target = current.resolved(QUrl::fromEncoded(location));
    if (!target.isValid() || (target.scheme() != QLatin1String("https") && target.scheme() != QLatin1String("http"))) {
        finish(APIError::connection(NetworkError::unsupportedURL));
        return true;
    }
    if (current.scheme() == QLatin1String("https") && target.scheme() == QLatin1String("http")) {
        finish(APIError::connection(NetworkError::insecureRedirect));
        return true;
    }
    if (++redirects_ > maxRedirects) {
        finish(APIError::connection(NetworkError::tooManyRedirects));
        return true;
    }
    const QByteArray method = request_.method.toUpper();
    if (status == 303 ? method != "HEAD" : ((status == 301 || status == 302) && method != "GET" && method != "HEAD")) {
        request_.method = "GET";
        request_.body.reset();
        request_.http.setRawHeader("Content-Type", QByteArray());
        request_.http.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    }
    request_.http.setUrl(target);
    // The key belongs to the service origin only: once the chain leaves it,
    // the bearer token stays behind for good.
    if (!sameOrigin(target, origin_)) request_.http.setRawHeader("Authorization", QByteArray());

    QNetworkReply* old = reply_;
    old->disconnect(this);
    old->deleteLater();
    reply_ = nullptr;
    send();
    return true;
}

void Transfer::finish(std::optional<APIError> failure) {
    if (finished_) return;
    finished_ = true;
    total_.stop();
    failure_ = std::move(failure);
    Q_EMIT finished();
}

int Transfer::status() const {
    return reply_ && head_ ? NetworkError::httpStatus(reply_) : 0;
}

QByteArray Transfer::header(const QByteArray& name) const {
    return reply_ ? reply_->rawHeader(name) : QByteArray();
}

QList<QNetworkReply::RawHeaderPair> Transfer::headers() const {
    return reply_ ? reply_->rawHeaderPairs() : QList<QNetworkReply::RawHeaderPair>();
}

QUrl Transfer::url() const {
    return reply_ ? reply_->url() : request_.http.url();
}

qint64 Transfer::bytesAvailable() const {
    return reply_ && head_ ? reply_->bytesAvailable() : 0;
}

QByteArray Transfer::read(qint64 maxSize) {
    return reply_ && head_ ? reply_->read(maxSize) : QByteArray();
}

QByteArray Transfer::readAll() {
    return reply_ && head_ ? reply_->readAll() : QByteArray();
}

void Transfer::abortAccountWork() {
    std::vector<QPointer<Transfer>> out;
    for (Transfer* t : everyTransfer())
        if (!t->finished_ && !t->request_.endsAccount) out.emplace_back(t);
    // A reader woken by its abort may end or start others: each is looked
    // at through a pointer that shows its deletion.
    for (const QPointer<Transfer>& t : out)
        if (t) t->cancel();
    for (const QPointer<Transfer>& t : out)
        if (t) t->endOwnConnection();
}

void Transfer::endOwnConnection() {
    // Qt hands the abort to the transfer thread of the reply's manager. The
    // client's own manager hears it before the ending request, which goes
    // through the same thread after it; a fresh connection's manager has a
    // thread of its own, which ends with the manager once it has dealt
    // with what was handed to it.
    if (!own_) return;
    if (QNetworkReply* reply = reply_) {
        reply->disconnect(this);
        delete reply;
    }
    own_.reset();
}

void Transfer::cancel() {
    if (finished_) return;
    ending_ = NetworkError::Ending::cancelled;
    if (reply_)
        reply_->abort();  // finished() follows at once and ends the transfer
    else
        finish(APIError::connection(NetworkError::cancelled));
}

}  // namespace tavlen
