#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <QCoroTask>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "service/account.h"
#include "service/api_error.h"
#include "service/chat_meta.h"
#include "service/json.h"
#include "service/model_info.h"
#include "service/transfer.h"

namespace tavlen {

class ChatStream;
class AgentStream;
class SupportStream;
struct GitHubReply;

// The one client through which the program reaches the service.
//
// `API::shared()` is created on first use and lives for the run. It holds the
// service origin (`base`), the process's HTTP session (one cookie jar for the
// process, kept between runs) and the service key, sent as a bearer token
// when present. All calls are coroutines on the main thread's event loop.
//
//   const Account a = co_await API::shared().account();
//   API::Raw r = co_await API::shared().callRaw("/api/usage?days=7", "GET", std::nullopt);
//   double used = r.json["total"].num(0);
//
// Stream readers and other calls that need their own handling build the
// request here and run it themselves:
//
//   HttpRequest req = api.request("/api/messages", "POST", body);
//   req.setHeader("Accept", "text/event-stream");
//   Transfer* t = api.open(req, parent);   // read on readyRead, t->cancel() to stop
//   API::Response r = co_await api.perform(req);   // or: whole reply, any status
//
// Ids taken into a path go through `API::segment`, which percent-encodes
// them as one segment and refuses ids that would change the path.
class API {
public:
    // The result of the general call: the reply parsed as JSON (missing when
    // the body is empty, not JSON, or a bare value) and the body as received.
    struct Raw {
        J json;
        QByteArray data;
    };

    // A generated picture.
    struct Picture {
        QByteArray data;
        QString mediaType;
        std::optional<double> charged;
    };

    // A whole reply of any status, for callers that read the status themselves.
    struct Response {
        int status = 0;
        QByteArray body;
        QUrl url;  // the address that answered last, after redirects
        QList<QNetworkReply::RawHeaderPair> headers;
        QByteArray header(const QByteArray& name) const;
    };

    // The shared client. Created on first use: the key from the keychain, the
    // origin from the "baseURL" preference, else `TAVLEN_URL`, else built in.
    static API& shared();
    // Tests point the shared client at their service double (and clear its key).
    static void resetSharedForTests(const QUrl& base);

    // A client for `base`, with the key that the keychain holds. The program
    // uses `shared()`; tests make their own against the service double.
    explicit API(const QUrl& base);
    API(const API&) = delete;
    API& operator=(const API&) = delete;

    // The origin rule: the text from the preference if there is one, else the
    // one from the environment; kept when it parses and is https, or http on a
    // loopback address; in every other case the built-in origin.
    static QUrl resolveBase(const std::optional<QString>& preference, const std::optional<QString>& environment);
    // The built-in web origin (TAVLEN_ORIGIN).
    static QUrl builtInOrigin();
    // https, or http on 127.0.0.1, ::1 or localhost, with a host.
    static bool isSafeOrigin(const QUrl& url);
    // The user agent of every request: "TavlenMac/" and the version.
    static QByteArray userAgent();

    QUrl base() const { return base_; }
    // The process's HTTP session, shared by every client.
    static QNetworkAccessManager* session();

    std::optional<QString> key() const;
    void setKey(const std::optional<QString>& key);

    // Builds the request for a service path ("/api/…", query included as
    // written): "Accept: application/json", the bearer key when held, the user
    // agent, and for a body compact JSON with "Content-Type: application/json"
    // (a body that is not an object or array is left out, the type is still
    // set). Time-outs: 60 s between bytes, 1,800 s in all. A path with a
    // segment "." or ".." (also written "%2E") would reach another place than
    // it names: it throws server("invalid_id", 400) and nothing is sent.
    HttpRequest request(const QString& path, const QByteArray& method,
                        const std::optional<QJsonValue>& json = std::nullopt) const;

    // Performs a request and returns the body of a 2xx reply. Throws
    // `APIError`: unauthorized for 401, server(code, status) for any other
    // status, connection/network for a failed transfer. `started` is handed
    // the exchange as `perform` hands it.
    QCoro::Task<QByteArray> send(HttpRequest request, std::function<void(Transfer*)> started = {});
    // Performs a request and returns the whole reply whatever its status;
    // throws `APIError` only when the transfer itself fails.
    // `started`, when given, receives the exchange as soon as it exists, so
    // that the caller can end it (Transfer::cancel) before the reply is in.
    QCoro::Task<Response> perform(HttpRequest request, std::function<void(Transfer*)> started = {});
    // Starts a request and hands back the exchange to read as it arrives.
    Transfer* open(HttpRequest request, QObject* parent = nullptr);

    // The general authenticated JSON call of the pages. `path` begins with
    // "/api/". In demo mode (`TAVLEN_DEMO` exactly "1", read on every call)
    // the built-in demo answerer replies without a network. Throws `APIError`
    // (transfer, 401) or `ServerMessage` (any other failed status).
    QCoro::Task<Raw> callRaw(QString path, QByteArray method, std::optional<QJsonValue> body);
    // The same call always made to the service, demo mode or not: for what
    // the demo still sends there (a chat's rename and delete).
    QCoro::Task<Raw> exchange(QString path, QByteArray method, std::optional<QJsonValue> body);

    // What the top of a load's reply must be.
    enum class Expect { object, array };
    // The GET of a page's load, made as `callRaw` makes it. A 2xx reply whose
    // body is not JSON of the expected kind (cut short, empty, a bare value)
    // throws `APIError::undecodable()`, as a failed status throws: a page
    // never reads members of a reply that did not parse, and shows its
    // failure with a retry instead of invented, empty data.
    QCoro::Task<Raw> load(QString path, Expect expect = Expect::object);
    // A write (POST, PUT, PATCH, DELETE) made as `callRaw` makes it, whose
    // reply carries the record the caller takes in. A 2xx reply whose body
    // is not JSON of the expected kind throws `APIError::undecodable()`, as
    // for a load: the service may have stored the write, but nothing of its
    // reply is known, so the caller shows its failure (or reloads) and never
    // files values read out of nothing.
    QCoro::Task<Raw> write(QString path, QByteArray method, std::optional<QJsonValue> body, Expect expect);
    // A write whose reply the caller does not read: any 2xx reply is success,
    // whatever its body, and there is nothing to read from it.
    QCoro::Task<void> write(QString path, QByteArray method, std::optional<QJsonValue> body);
    // The write that ends the account in use (the key chosen): the one
    // request that goes while the gate is closed (`AccountGate`). Throws as
    // `send` throws.
    QCoro::Task<void> endAccount(QString path, QByteArray method, std::optional<QJsonValue> body);

    // Typed GETs. Throw what `send` throws, or `DecodingError`.
    QCoro::Task<Account> account();
    QCoro::Task<QList<ModelInfo>> models();
    QCoro::Task<QList<ChatMeta>> chats();

    // The chat store. A chat is saved whole; messages pass through unchanged.
    // `chat` throws what `send` throws, or `DecodingError` for a body that is not JSON.
    QCoro::Task<QList<QJsonObject>> chat(QString id);
    QCoro::Task<void> putChat(QString id, QString title, double created, double updated, QList<QJsonObject> messages);
    QCoro::Task<void> putChat(QString id, QString title, double created, double updated, QJsonArray messages);
    // The messages already written as the compact JSON text of their list
    // (an imported session's, which can be a hundred megabytes): the body is
    // put together off the main thread and the text is never parsed again.
    QCoro::Task<void> putChatText(QString id, QString title, double created, double updated, QByteArray messages);
    // A failed rename or delete throws what `write` throws: a refusal as a
    // `ServerMessage` with the service's own words.
    QCoro::Task<void> renameChat(QString id, QString title);
    QCoro::Task<void> deleteChat(QString id);
    // The memory text; the empty text on any failure.
    QCoro::Task<QString> memory();
    // Generates one picture (time limit 300 s). A reply without a usable
    // picture fails with server("no_picture", 502); a body that is not JSON
    // with `DecodingError`.
    // `started` is handed the exchange so that it can be ended early.
    QCoro::Task<Picture> picture(QString prompt, std::optional<QString> aspect,
                                 std::function<void(Transfer*)> started = {});

    // Key sign-in: trims the key, checks its form ("tv_", at least 13
    // characters), drops the origin's cookies, proves the key with `account()`
    // and keeps it in the keychain. A malformed key fails with
    // server("invalid_key", 400) before any request, a refused one with
    // server("invalid_key", 401).
    QCoro::Task<void> signIn(QString key);
    // Ends either kind of session; never throws. Without a key the service is
    // told first (DELETE "/api/auth/token", which goes while the gate is
    // closed), then the key, the keychain item and the origin's cookies are
    // dropped.
    QCoro::Task<void> signOut();
    // Deletes every cookie that the process holds for the service origin.
    void clearServiceCookies() const;

    // Streamed answers (stream.h, agent_stream.h, support_stream.h): each
    // starts its request at once and hands back the stream to read.
    std::shared_ptr<ChatStream> stream(const QString& model, const QString& system, const QList<QJsonObject>& messages);
    std::shared_ptr<AgentStream> agentStream(const QString& model, const QString& system,
                                             const QList<QJsonObject>& messages, const QList<QJsonObject>& tools);
    std::shared_ptr<SupportStream> support(const QList<QJsonObject>& messages, const QString& conv);

    // The GitHub proxy (github.h): any status but "not connected", or JSON.
    QCoro::Task<GitHubReply> github(QString path, QByteArray method = "GET",
                                    std::optional<QJsonValue> body = std::nullopt,
                                    std::optional<QByteArray> accept = std::nullopt);
    QCoro::Task<J> githubJSON(QString path, QByteArray method = "GET", std::optional<QJsonValue> body = std::nullopt);

    // Redeems a desktop sign-in grant with its PKCE verifier (auth_flow.h).
    QCoro::Task<void> redeem(QString grant, QString verifier);

    // Any error of a transfer as an `APIError`: an APIError as it is, anything else `network`.
    static APIError wrap(std::exception_ptr error);
    // The "error" string of a failed reply's JSON object body, if any.
    static std::optional<QString> errorCode(const QByteArray& body);
    // One path segment from an id: percent-encoded ("/" becomes %2F). An empty
    // id, "." or "..", or one with a control character, throws
    // server("invalid_id", 400) so that no request is made.
    static QString segment(const QString& id);

    // Bodies larger than this are not read into an error code.
    static constexpr qint64 errorBodyLimit = 65'536;
    // No reply of the service comes near this: `perform` and the streamed
    // answers end a body that grows past it (one streamed without end, say)
    // with `undecodable()` rather than fill memory while the user waits.
    // Tests lower it.
    static constexpr qsizetype longestBody = qsizetype(256) << 20;
    void setLongestBodyForTests(qsizetype bytes) { longestBody_ = bytes; }

private:
    QCoro::Task<QByteArray> get(QString path);
    // The pages' call for a request already built.
    QCoro::Task<Raw> exchange(HttpRequest request);

    QUrl base_;
    qsizetype longestBody_ = longestBody;
    mutable QMutex keyLock_;
    std::optional<QString> key_;
};

}  // namespace tavlen
