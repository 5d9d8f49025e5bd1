#pragma once
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

#include "service/api_error.h"
#include "service/network_error.h"

namespace tavlen {

// One request as the client builds it: the Qt request (URL and headers), the
// method and the body. Headers set with `setHeader` replace the builder's.
struct HttpRequest {
    QNetworkRequest http;
    QByteArray method = "GET";
    std::optional<QByteArray> body;
    // The longest wait for the next byte (Qt's transfer time-out).
    int timeoutMs = 60'000;
    // The longest time the whole transfer may take.
    int totalTimeoutMs = 1'800'000;
    // Sent on a connection of its own instead of one that an earlier answer
    // left open. Qt 6.4 may end a chunked reply on a kept-alive connection as
    // if it were whole when that connection is reset: a streamed answer,
    // whose end must be told from a cut, never goes over such a connection.
    bool freshConnection = false;

    void setHeader(const QByteArray& name, const QByteArray& value) { http.setRawHeader(name, value); }
    QByteArray header(const QByteArray& name) const { return http.rawHeader(name); }
    QUrl url() const { return http.url(); }
};

// A network manager kept for the program's whole run. It is deleted with the
// application object: its transfer thread reads its sockets (and asks the
// application to word their errors) until the manager goes, so left running
// at exit it would call into an application being taken apart.
QNetworkAccessManager* lastingManager();

// One HTTP exchange on the client's session, from the request to the end of
// the reply, whole or streamed.
//
// Redirects are followed here rather than by Qt, so that the key never leaves
// the service origin: once a redirect leads to another origin (scheme, host or
// port), the "Authorization" header is dropped for the rest of the chain. A 303,
// and a 301 or 302 of anything but GET or HEAD, continue as GET without a body;
// 307 and 308 keep the method and body. A redirect from https to http and more
// than 20 redirects fail the transfer.
//
// Use: `auto* t = Transfer::start(session, request, parent);` then wait for
// `head()` (status and headers of the final answer are known), read on
// `readyRead()`, and take `failure()` after `finished()`. `cancel()` ends the
// transfer quietly: it aborts the reply and `failure()` becomes
// `connection(-999)`, which stream readers treat as "stop without an error".
// The object owns its reply; delete it (deleteLater) when done.
class Transfer : public QObject {
    Q_OBJECT
public:
    static Transfer* start(QNetworkAccessManager* session, HttpRequest request, QObject* parent = nullptr);
    ~Transfer() override;

    // The final answer's status (0 before the head, or when there was no HTTP answer).
    int status() const;
    // A header of the final answer ("" when absent).
    QByteArray header(const QByteArray& name) const;
    QList<QNetworkReply::RawHeaderPair> headers() const;
    // The address that answered last (after redirects).
    QUrl url() const;
    bool headReceived() const { return head_; }
    bool isFinished() const { return finished_; }

    qint64 bytesAvailable() const;
    QByteArray read(qint64 maxSize);
    QByteArray readAll();

    // Ends the transfer quietly (see above). Safe to call at any time.
    void cancel();
    bool cancelled() const { return ending_ == NetworkError::Ending::cancelled; }

    // After `finished()`: the transport failure, or none when the service
    // answered and its body arrived whole (any status).
    std::optional<APIError> failure() const { return failure_; }

    // The reply in flight now (it changes on a redirect).
    QNetworkReply* reply() const { return reply_; }

    // How many transfers exist now. A program ends its transfers before it
    // takes the managers apart: one still out then keeps its own manager's
    // thread alive past the end.
    static int live();

Q_SIGNALS:
    void head();
    void readyRead();
    void finished();

private:
    Transfer(QNetworkAccessManager* session, HttpRequest request, QObject* parent);
    void send();
    // The manager this transfer's requests go through.
    QNetworkAccessManager* manager();
    void onMetaData();
    void onFinished();
    bool followRedirect();
    void finish(std::optional<APIError> failure);

    QPointer<QNetworkAccessManager> session_;
    // The manager of a request that wants a fresh connection: it shares the
    // session's cookies and goes with the transfer.
    std::unique_ptr<QNetworkAccessManager> own_;
    HttpRequest request_;
    QUrl origin_;
    QPointer<QNetworkReply> reply_;
    QTimer total_;
    int redirects_ = 0;
    bool head_ = false;
    // What the reply announced and what arrived, to catch a body cut short
    // that Qt ends as if it were complete.
    qint64 received_ = 0;
    qint64 announced_ = -1;
    bool finished_ = false;
    NetworkError::Ending ending_ = NetworkError::Ending::none;
    std::optional<APIError> failure_;
};

}  // namespace tavlen
