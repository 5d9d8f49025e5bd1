#include "service/api.h"
#include "service/memory_return.h"

#include <mutex>
#include <variant>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QtConcurrent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QTextBoundaryFinder>
#include <QTimer>

#include "service/account_gate.h"
#include "service/json_writer.h"
#include "service/paths.h"
#include "service/cookie_jar.h"
#include "service/decoding_error.h"
#include "service/demo_api.h"
#include "service/keychain.h"
#include "service/outside_words.h"
#include "service/record_decoding.h"

namespace tavlen {

namespace {

struct DeleteLater {
    void operator()(QObject* o) const { o->deleteLater(); }
};

// The reply body as a JSON object or array; anything else is missing.
J topLevel(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) return J();
    if (doc.isObject()) return J(doc.object());
    if (doc.isArray()) return J(doc.array());
    return J();
}

// The first `limit` user-perceived characters of `text`.
QString firstCharacters(const QString& text, int limit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++count == limit) return text.left(finder.position());
    }
    return text;
}

int characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0) ++count;
    return count;
}

bool isLoopbackHost(const QString& host) {
    const QString h = host.toLower();
    return h == QLatin1String("127.0.0.1") || h == QLatin1String("::1") || h == QLatin1String("[::1]") ||
           h == QLatin1String("localhost");
}

// Whether a segment of `path` is "." or "..", even written as "%2E": the
// address would lose it, with the segment before it, on the way out, so an
// id of ".." would send the request to the collection above its record.
bool hasDotSegment(const QString& path) {
    const QString p = QUrl(path).path(QUrl::FullyEncoded);  // "%2E" reads as "." here, "%2F" stays
    for (const QStringView s : QStringView(p).split(QLatin1Char('/')))
        if (s == QLatin1String(".") || s == QLatin1String("..")) return true;
    return false;
}

// Where demo mode answers the general call: the built-in demo answerer.
J demoAnswer(const QString& path, const QByteArray& method, const std::optional<QJsonValue>& body) {
    return J(DemoAPI::answer(path, QString::fromLatin1(method), body));
}

std::unique_ptr<API>& sharedSlot() {
    static std::unique_ptr<API> slot;
    return slot;
}

}  // namespace

// ---- creation ----

API& API::shared() {
    static std::once_flag once;
    std::call_once(once, [] {
        QSettings& prefs = Paths::prefs();
        std::optional<QString> preference;
        const QVariant value = prefs.value(QStringLiteral("baseURL"));
        if (value.isValid() && !value.isNull() && value.canConvert<QString>() && value.typeId() != QMetaType::Bool)
            preference = value.toString();
        std::optional<QString> environment;
        if (qEnvironmentVariableIsSet("TAVLEN_URL")) environment = qEnvironmentVariable("TAVLEN_URL");
        sharedSlot() = std::make_unique<API>(resolveBase(preference, environment));
        // A lost connection is told with the name of the host really used.
        APIError::setServiceHost(sharedSlot()->base().host());
    });
    return *sharedSlot();
}

void API::resetSharedForTests(const QUrl& base) {
    API& api = shared();
    api.base_ = base;
    APIError::setServiceHost(base.host());
    api.setKey(std::nullopt);
    AccountGate::resetForTests();
}

API::API(const QUrl& base) : base_(base), key_(Keychain::read()) {}

QUrl API::builtInOrigin() {
    return QUrl(QStringLiteral(TAVLEN_ORIGIN));
}

bool API::isSafeOrigin(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

QUrl API::resolveBase(const std::optional<QString>& preference, const std::optional<QString>& environment) {
    const std::optional<QString> text = preference ? preference : environment;
    if (text && !text->isEmpty()) {
        const QUrl url(*text, QUrl::StrictMode);
        if (url.isValid() && isSafeOrigin(url)) return url;
    }
    return builtInOrigin();
}

QByteArray API::userAgent() {
    return QByteArrayLiteral("TavlenMac/" TAVLEN_VERSION);
}

QNetworkAccessManager* API::session() {
    static QNetworkAccessManager* session = [] {
        QNetworkAccessManager* s = lastingManager();
        s->setCookieJar(CookieJar::shared());
        // The jar outlives the manager: taking it made the manager its parent.
        CookieJar::shared()->setParent(nullptr);
        s->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);  // Transfer follows them itself
        return s;
    }();
    return session;
}

std::optional<QString> API::key() const {
    QMutexLocker lock(&keyLock_);
    return key_;
}

void API::setKey(const std::optional<QString>& key) {
    QMutexLocker lock(&keyLock_);
    key_ = key;
}

QByteArray API::Response::header(const QByteArray& name) const {
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

// ---- requests ----

HttpRequest API::request(const QString& path, const QByteArray& method, const std::optional<QJsonValue>& json) const {
    if (hasDotSegment(path)) throw APIError::server(QStringLiteral("invalid_id"), 400);
    HttpRequest r;
    r.http.setUrl(base_.resolved(QUrl(path)));
    r.method = method;
    r.era = AccountGate::era();
    r.setHeader("Accept", "application/json");
    if (const auto k = key()) r.setHeader("Authorization", "Bearer " + k->toUtf8());
    r.setHeader("User-Agent", userAgent());
    if (json) {
        // Only an object or an array can be written as a JSON body; the type
        // is announced either way.
        if (json->isObject())
            r.body = QJsonDocument(json->toObject()).toJson(QJsonDocument::Compact);
        else if (json->isArray())
            r.body = QJsonDocument(json->toArray()).toJson(QJsonDocument::Compact);
        r.setHeader("Content-Type", "application/json");
    }
    return r;
}

Transfer* API::open(HttpRequest request, QObject* parent) {
    return Transfer::start(session(), std::move(request), parent);
}

namespace {
// Bodies longer than this are joined off the main thread.
constexpr qsizetype kJoinAside = 4 << 20;
// The most of a body read in one turn of the event loop.
constexpr qint64 kReadSlice = 1 << 20;

QByteArray joinPieces(QList<QByteArray> pieces, qsizetype size) {
    QByteArray out;
    out.reserve(size);
    for (QByteArray& piece : pieces) {
        out.append(piece);
        piece = QByteArray();
    }
    return out;
}
}  // namespace

// A reply's body as read so far. (Outside the anonymous namespace: the
// reading coroutine's frame holds one.)
struct ReplyPieces {
    QList<QByteArray> list;
    qsizetype size = 0;
    qsizetype longest = 0;
    bool tooLong = false;
    void take(Transfer* transfer) {
        if (tooLong) return;
        QByteArray piece = transfer->read(std::min<qint64>(kReadSlice, transfer->bytesAvailable()));
        size += piece.size();
        if (!piece.isEmpty()) list.append(std::move(piece));
        if (size > longest) {
            tooLong = true;
            list.clear();
            // Not from here: the end of the transfer resumes the reader at
            // once, which deletes the timer that called this.
            QTimer::singleShot(0, transfer, &Transfer::cancel);
        }
    }
};

QCoro::Task<API::Response> API::perform(HttpRequest request, std::function<void(Transfer*)> started) {
    std::unique_ptr<Transfer, DeleteLater> t(Transfer::start(session(), std::move(request)));
    if (started) started(t.get());
    // The body is taken as it comes, a slice per turn of the event loop, and
    // a long one is joined off the main thread: read whole at the end, or
    // all that arrived at once, a stored chat of a hundred megabytes would
    // be copied into fresh memory while the window waits.
    // Shared with the pacer, which dies with the transfer: a task dropped
    // while it waits leaves the transfer to its deferred delete.
    auto pieces = std::make_shared<ReplyPieces>();
    pieces->longest = longestBody_;
    auto* pacer = new QTimer(t.get());
    pacer->setInterval(0);
    QObject::connect(pacer, &QTimer::timeout, pacer, [pieces, pacer, transfer = t.get()] {
        pieces->take(transfer);
        if (pieces->tooLong || transfer->bytesAvailable() <= 0) pacer->stop();
    });
    QObject::connect(t.get(), &Transfer::readyRead, pacer, [pacer] {
        if (!pacer->isActive()) pacer->start();
    });
    if (!t->isFinished()) co_await qCoro(t.get(), &Transfer::finished);
    delete pacer;
    // What a body too long to read took is let go of, and given back.
    auto tooLong = [&] {
        pieces->list.clear();
        t.reset();
        returnFreedMemory();
        return APIError::undecodable();
    };
    if (pieces->tooLong) throw tooLong();
    if (const auto failure = t->failure()) throw *failure;
    while (t->bytesAvailable() > 0) {
        pieces->take(t.get());
        if (pieces->tooLong) throw tooLong();
        if (t->bytesAvailable() <= 0) break;
        QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(turn);
    }
    Response r;
    r.status = t->status();
    if (pieces->list.size() == 1) {
        r.body = std::move(pieces->list.first());
    } else if (pieces->size > kJoinAside) {
        QFuture<QByteArray> joining = QtConcurrent::run(joinPieces, std::move(pieces->list), pieces->size);
        r.body = co_await joining;
    } else {
        r.body = joinPieces(std::move(pieces->list), pieces->size);
    }
    r.url = t->url();
    r.headers = t->headers();
    co_return r;
}

QCoro::Task<QByteArray> API::send(HttpRequest request, std::function<void(Transfer*)> started) {
    QCoro::Task<Response> exchange = perform(std::move(request), std::move(started));
    const Response r = co_await std::move(exchange);
    if (r.status == 401) throw APIError::unauthorized();
    if (r.status >= 200 && r.status <= 299) co_return r.body;
    throw APIError::server(errorCode(r.body), r.status);
}

QCoro::Task<API::Raw> API::callRaw(QString path, QByteArray method, std::optional<QJsonValue> body) {
    if (qEnvironmentVariable("TAVLEN_DEMO") == QLatin1String("1")) co_return Raw{demoAnswer(path, method, body), {}};
    QCoro::Task<Raw> call = exchange(std::move(path), std::move(method), std::move(body));
    co_return co_await std::move(call);
}

QCoro::Task<API::Raw> API::exchange(QString path, QByteArray method, std::optional<QJsonValue> body) {
    HttpRequest req = request(path, method, body);
    QCoro::Task<Raw> call = exchange(std::move(req));
    co_return co_await std::move(call);
}

QCoro::Task<API::Raw> API::exchange(HttpRequest req) {
    const Response r = co_await perform(std::move(req));
    if (r.status == 401) throw APIError::unauthorized();
    const J json = topLevel(r.body);
    if (r.status >= 200 && r.status <= 299) co_return Raw{json, r.body};
    std::optional<QString> code, message;
    if (json.raw && json.raw->isObject()) {
        const QJsonObject o = json.raw->toObject();
        const QJsonValue error = o.value(QLatin1String("error"));
        if (o.value(QLatin1String("message")).isString())
            message = o.value(QLatin1String("message")).toString();
        else if (error.isObject() && error.toObject().value(QLatin1String("message")).isString())
            message = error.toObject().value(QLatin1String("message")).toString();
        if (error.isString()) code = error.toString();
        // A notice shows a few lines of the service's words; all of them are
        // kept here.
        if (message)
            qWarning("[tavlen] the service refused %s with %d: %s", qUtf8Printable(r.url.path(QUrl::FullyEncoded)),
                     r.status, qUtf8Printable(OutsideWords::logged(*message)));
    }
    // A body that is no JSON object carries no message: a proxy's or a
    // server's page of its own ("Bad Gateway") is no word of the service's,
    // and the failure's own text says it in the user's language.
    throw ServerMessage(code, message, r.status);
}

namespace {
// Whether a 2xx reply is what the call expects; decided here alone, for the
// loads and the writes.
bool fitsExpect(const J& json, API::Expect expect) {
    return json.raw && (expect == API::Expect::object ? json.raw->isObject() : json.raw->isArray());
}
}  // namespace

QCoro::Task<API::Raw> API::load(QString path, Expect expect) {
    QCoro::Task<Raw> call = callRaw(std::move(path), "GET", std::nullopt);
    Raw raw = co_await std::move(call);
    if (!fitsExpect(raw.json, expect)) throw APIError::undecodable();
    co_return raw;
}

QCoro::Task<API::Raw> API::write(QString path, QByteArray method, std::optional<QJsonValue> body, Expect expect) {
    QCoro::Task<Raw> call = callRaw(std::move(path), std::move(method), std::move(body));
    Raw raw = co_await std::move(call);
    if (!fitsExpect(raw.json, expect)) throw APIError::undecodable();
    co_return raw;
}

QCoro::Task<void> API::write(QString path, QByteArray method, std::optional<QJsonValue> body) {
    QCoro::Task<Raw> call = callRaw(std::move(path), std::move(method), std::move(body));
    co_await std::move(call);
}

QCoro::Task<void> API::endAccount(QString path, QByteArray method, std::optional<QJsonValue> body) {
    if (qEnvironmentVariable("TAVLEN_DEMO") == QLatin1String("1")) {
        demoAnswer(path, method, body);
        co_return;
    }
    HttpRequest req = request(path, method, body);
    req.endsAccount = true;
    QCoro::Task<Raw> call = exchange(std::move(req));
    co_await std::move(call);
}

QCoro::Task<QByteArray> API::get(QString path) {
    HttpRequest req = request(path, "GET");
    co_return co_await send(std::move(req));
}

QCoro::Task<Account> API::account() {
    const QByteArray body = co_await get(QStringLiteral("/api/account"));
    co_return Account::decode(body);
}

QCoro::Task<QList<ModelInfo>> API::models() {
    const QByteArray body = co_await get(QStringLiteral("/api/models"));
    co_return ModelInfo::decodeList(body);
}

QCoro::Task<QList<ChatMeta>> API::chats() {
    const QByteArray body = co_await get(QStringLiteral("/api/chats"));
    co_return ChatMeta::decodeList(body);
}

// ---- chat store, memory, picture ----

QCoro::Task<QList<QJsonObject>> API::chat(QString id) {
    const QString path = QStringLiteral("/api/chats/") + segment(id);
    HttpRequest req = request(path, "GET");
    const QByteArray body = co_await send(std::move(req));
    // A long chat (an imported session can be a hundred megabytes) is read
    // off the main thread. A decoding error comes back as its text: only
    // Qt's own exception type crosses the thread.
    using Read = std::variant<QList<QJsonObject>, QString>;
    QFuture<Read> reading = QtConcurrent::run([body]() -> Read {
        QJsonValue top;
        try {
            top = RecordDecoding::parse(body);
        } catch (const DecodingError& e) {
            return QString::fromStdString(e.what());
        }
        QList<QJsonObject> out;
        const QJsonValue messages = top.toObject().value(QLatin1String("messages"));
        if (!messages.isArray()) return out;
        const QJsonArray list = messages.toArray();
        out.reserve(list.size());
        for (const QJsonValue& m : list) {
            if (!m.isObject()) return QList<QJsonObject>();  // the list is taken whole or not at all
            out.append(m.toObject());
        }
        return out;
    });
    Read read = co_await reading;
    if (const QString* error = std::get_if<QString>(&read)) throw DecodingError(*error);
    co_return std::get<QList<QJsonObject>>(std::move(read));
}

QCoro::Task<void> API::putChat(QString id, QString title, double created, double updated, QList<QJsonObject> messages) {
    QJsonArray list;
    for (const QJsonObject& m : messages) list.append(m);
    co_await putChat(std::move(id), std::move(title), created, updated, std::move(list));
}

QCoro::Task<void> API::putChat(QString id, QString title, double created, double updated, QJsonArray list) {
    const QString path = QStringLiteral("/api/chats/") + segment(id);
    const QJsonObject body{
        {QStringLiteral("title"), title},
        {QStringLiteral("created"), created},
        {QStringLiteral("updated"), updated},
        {QStringLiteral("messages"), list},
    };
    HttpRequest req = request(path, "PUT");
    req.setHeader("Content-Type", "application/json");
    // Written off the main thread: a long chat's text takes a while.
    QFuture<QByteArray> written =
        QtConcurrent::run([body] { return QJsonDocument(body).toJson(QJsonDocument::Compact); });
    req.body = co_await written;
    co_await send(std::move(req));
}

QCoro::Task<void> API::putChatText(QString id, QString title, double created, double updated, QByteArray messages) {
    const QString path = QStringLiteral("/api/chats/") + segment(id);
    HttpRequest req = request(path, "PUT");
    req.setHeader("Content-Type", "application/json");
    // The same members as the other form writes, in the same order. The
    // worker is started outside the awaited expression: the compiler would
    // destroy a lambda made inside it twice.
    QFuture<QByteArray> written =
        QtConcurrent::run([title = std::move(title), created, updated, messages = std::move(messages)] {
            QByteArray body;
            body.reserve(messages.size() + title.size() * 3 + 96);
            body.append("{\"created\":");
            appendJson(body, created);
            body.append(",\"messages\":");
            body.append(messages);
            body.append(",\"title\":");
            appendJson(body, title);
            body.append(",\"updated\":");
            appendJson(body, updated);
            body.append('}');
            return body;
        });
    req.body = co_await written;
    co_await send(std::move(req));
}

// Read as the pages' writes are, so that a refusal carries the service's own
// words; sent to the service in demo mode too, where the chats live.
QCoro::Task<void> API::renameChat(QString id, QString title) {
    QString path = QStringLiteral("/api/chats/") + segment(id);
    QCoro::Task<Raw> call =
        exchange(std::move(path), "PATCH", QJsonValue(QJsonObject{{QStringLiteral("title"), title}}));
    co_await std::move(call);
}

QCoro::Task<void> API::deleteChat(QString id) {
    QString path = QStringLiteral("/api/chats/") + segment(id);
    QCoro::Task<Raw> call = exchange(std::move(path), "DELETE", std::nullopt);
    co_await std::move(call);
}

QCoro::Task<QString> API::memory() {
    QByteArray body;
    HttpRequest req = request(QStringLiteral("/api/memory"), "GET");
    try {
        body = co_await send(std::move(req));
    } catch (...) {
        co_return QString();  // the chat goes on without memory
    }
    const QJsonValue text = QJsonDocument::fromJson(body).object().value(QLatin1String("text"));
    co_return text.isString() ? text.toString() : QString();
}

QCoro::Task<API::Picture> API::picture(QString prompt, std::optional<QString> aspect,
                                       std::function<void(Transfer*)> started) {
    QJsonObject body{
        {QStringLiteral("model"), QStringLiteral("fast")},
        {QStringLiteral("size"), QStringLiteral("1K")},
        {QStringLiteral("prompt"), firstCharacters(prompt, 4000)},
        {QStringLiteral("images"), QJsonArray()},
    };
    if (aspect) body.insert(QStringLiteral("aspect"), *aspect);
    HttpRequest req = request(QStringLiteral("/api/photo/edit"), "POST", QJsonValue(body));
    req.timeoutMs = 300'000;
    // Named before the wait: a std::function built inside a co_await
    // expression is destroyed twice by this compiler.
    QCoro::Task<Response> exchange = perform(std::move(req), std::move(started));
    const Response r = co_await std::move(exchange);
    if (r.status == 401) throw APIError::unauthorized();
    if (r.status < 200 || r.status > 299) throw APIError::server(errorCode(r.body), r.status);
    const QByteArray& reply = r.body;

    const QJsonValue top = RecordDecoding::parse(reply);
    const QJsonObject o = top.toObject();  // an array counts as an empty object
    const APIError noPicture = APIError::server(QStringLiteral("no_picture"), 502);
    const QJsonValue images = o.value(QLatin1String("images"));
    if (!images.isArray() || images.toArray().isEmpty()) throw noPicture;
    for (const QJsonValue& v : images.toArray())
        if (!v.isObject()) throw noPicture;
    const QJsonObject first = images.toArray().first().toObject();
    const QJsonValue data = first.value(QLatin1String("data"));
    if (!data.isString()) throw noPicture;
    const QByteArray encoded = data.toString().toLatin1();
    if (data.toString().size() != encoded.size() || encoded.isEmpty() || encoded.size() % 4 != 0) throw noPicture;
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) throw noPicture;

    Picture picture;
    picture.data = decoded.decoded;
    const QJsonValue type = first.value(QLatin1String("media_type"));
    picture.mediaType = type.isString() ? type.toString() : QStringLiteral("image/png");
    const QJsonValue charged = o.value(QLatin1String("charged"));
    if (charged.isDouble()) picture.charged = charged.toDouble();
    co_return picture;
}

// ---- key sign-in and sign-out ----

QCoro::Task<void> API::signIn(QString typed) {
    const QString k = typed.trimmed();
    if (!k.startsWith(QLatin1String("tv_")) || characterCount(k) < 13)
        throw APIError::server(QStringLiteral("invalid_key"), 400);
    clearServiceCookies();
    setKey(k);
    try {
        co_await account();
    } catch (const APIError& e) {
        setKey(std::nullopt);
        if (e.isUnauthorized()) throw APIError::server(QStringLiteral("invalid_key"), 401);
        throw;
    } catch (...) {
        setKey(std::nullopt);
        throw;
    }
    Keychain::save(k);
}

QCoro::Task<void> API::signOut() {
    if (!key()) {
        HttpRequest req = request(QStringLiteral("/api/auth/token"), "DELETE");
        req.endsAccount = true;
        try {
            co_await send(std::move(req));
        } catch (...) {
            // The service was not told; everything local is cleared all the same.
        }
    }
    setKey(std::nullopt);
    Keychain::remove();
    clearServiceCookies();
}

void API::clearServiceCookies() const {
    CookieJar::shared()->removeCookiesForOrigin(base_);
}

// ---- helpers ----

APIError API::wrap(std::exception_ptr error) {
    return APIError::wrap(std::move(error));
}

std::optional<QString> API::errorCode(const QByteArray& body) {
    const QJsonValue error = QJsonDocument::fromJson(body).object().value(QLatin1String("error"));
    if (error.isString()) return error.toString();
    return std::nullopt;
}

QString API::segment(const QString& id) {
    bool control = false;
    for (const QChar c : id)
        if (c.category() == QChar::Other_Control) control = true;
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..") || control)
        throw APIError::server(QStringLiteral("invalid_id"), 400);
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

}  // namespace tavlen
