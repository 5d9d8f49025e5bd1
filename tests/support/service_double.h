#pragma once
// The service double: a small HTTP/1.1 server on 127.0.0.1 (a free port) that
// plays the service in tests. Every network test talks to it through the real
// client; nothing is mocked.
//
//   ServiceDouble svc;                                   // listening at once
//   API api(svc.origin());                               // or API::resetSharedForTests(svc.origin())
//   svc.on("GET", "/api/account", Answer::json(200, R"({"balance": 5})"));
//   svc.on("POST", "/api/messages", Answer::stream({
//       "data: {\"type\":\"content_block_delta\"}\r",    // a chunk boundary between CR and LF
//       "\n\n",
//       "data: \"\xd0",                                  // and inside a UTF-8 sequence
//       "\xb0\"\n\n"}));
//   ... run the client (QCoro::waitFor(task)) ...
//   ASSERT_EQ(svc.requests().size(), 1);
//   EXPECT_EQ(svc.last().header("Authorization"), "Bearer tv_…");
//   EXPECT_EQ(svc.last().json()["model"].toString(), "m");
//
// Routes are matched by method and path. A route path with a "?" must equal
// the request's path and query; one without matches the path whatever the
// query. A route may be given a function to answer from the request. Answers
// of a route are used in order when several are queued with `queue`; the last
// one stays. Unmatched requests get 404 with {"error":"not_found"}.
//
// An `Answer` is sent in one of these ways:
//  - whole: status, headers and `body` with its Content-Length;
//  - streamed: `chunks` written one by one with `chunkDelayMs` between them
//    as HTTP chunks (Transfer-Encoding: chunked), so the client sees each one
//    arrive by itself; then the closing chunk;
//  - `resetAfterChunk = i`: after chunk i (0-based) the connection is reset
//    (RST), so the body is cut. The client may meet the reset together with
//    chunks it has not read yet, and Qt then ends some replies as complete;
//    a test that needs the reset seen as a failure every time stalls the
//    answer instead and calls `resetStalled()` once the client has taken
//    what was sent;
//  - `stallAfterChunk = i`: after chunk i nothing more is written and the
//    connection is left open (the client's time-out or cancel ends it);
//    `stallBeforeHead` never answers at all, until `answerHeld()`;
//  - `raw`: bytes written as they are, then the connection closes (for
//    replies that are not HTTP);
//  - `endless`: a chunked body that never ends, written by a thread of its
//    own as fast as the socket takes it, so it keeps coming whatever the
//    test's thread does: `endlessStart`, then `endlessItem` over and over
//    (`Answer::unending`, `unendingEvents`, `unendingLine`); `bytesSent()`
//    counts what went. The writing stops when the client closes the
//    connection.
// `headDelayMs` delays the whole answer.
//
// `holdAnswers(which)` keeps back every answer to a request that `which`
// takes, once it is made (the route's handler runs when its request comes),
// until the test sends it with `releaseAnswer`: the test decides in which
// order replies arrive and what the user does before each.
//
// Every request is recorded (method, path with query, headers in order,
// body), also the ones that no route answers.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>


struct Answer {
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QList<QByteArray> chunks;
    bool streamed = false;
    int chunkDelayMs = 5;
    int resetAfterChunk = -1;
    int stallAfterChunk = -1;
    bool stallBeforeHead = false;
    int headDelayMs = 0;
    std::optional<QByteArray> raw;
    bool endless = false;
    QByteArray endlessStart = "[";
    QByteArray endlessItem = R"({"role":"user","content":"endless"},)";

    Answer& header(const QByteArray& name, const QByteArray& value) {
        headers.append({name, value});
        return *this;
    }

    // A whole JSON reply.
    static Answer json(int status, const QByteArray& body);
    static Answer json(int status, const QJsonObject& body);
    // A whole reply of any type.
    static Answer text(int status, const QByteArray& body, const QByteArray& type = "text/plain");
    // An empty reply.
    static Answer empty(int status);
    // An event stream, written chunk by chunk (text/event-stream).
    static Answer stream(const QList<QByteArray>& chunks, int status = 200,
                         const QByteArray& type = "text/event-stream");
    // An event stream whose text is sent compressed ("Content-Encoding:
    // deflate"), in HTTP chunks of `pieceBytes` compressed bytes.
    static Answer compressedStream(const QByteArray& text, int pieceBytes = 8192);
    // A redirect to `location`.
    static Answer redirect(int status, const QByteArray& location);
    // A body of this type that never ends, sent at full speed: a JSON array
    // whose items keep coming.
    static Answer unending(const QByteArray& type = "application/json");
    // An event stream that never ends: one text event after another, each
    // on its own line.
    static Answer unendingEvents();
    // An event stream whose first data line never ends: its text keeps coming.
    static Answer unendingLine();
};

struct RecordedRequest {
    QByteArray method;
    QByteArray path;  // with the query, as the client wrote it
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name (case-insensitive), "" when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // How many headers of that name the request carried.
    int headerCount(const QByteArray& name) const;
    // The body parsed as a JSON object (empty when it is not one).
    QJsonObject json() const;
    // The path without the query.
    QByteArray pathOnly() const;
};

// Takes the first request off what a connection has read, once its head and
// its body (by its Content-Length) have all come.
std::optional<RecordedRequest> takeRequest(QByteArray& buffer);

class ServiceDouble : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<Answer(const RecordedRequest&)>;

    ServiceDouble();
    ~ServiceDouble() override;

    // "http://127.0.0.1:<port>"
    QUrl origin() const;
    quint16 port() const;

    // The answer to every request with this method and path.
    void on(const QByteArray& method, const QByteArray& path, const Answer& answer);
    void on(const QByteArray& method, const QByteArray& path, Handler handler);
    // The answer to every request of this method whose path (without the
    // query) begins with `prefix` and that no exact route answers.
    void onPrefix(const QByteArray& method, const QByteArray& prefix, Handler handler);
    // Answers used one after another; the last one stays for later requests.
    void queue(const QByteArray& method, const QByteArray& path, const QList<Answer>& answers);
    void clearRoutes();

    const QList<RecordedRequest>& requests() const { return requests_; }
    const RecordedRequest& last() const { return requests_.back(); }
    // Requests with this method and path (path without the query).
    QList<RecordedRequest> requestsTo(const QByteArray& method, const QByteArray& path) const;
    void clearRequests() { requests_.clear(); }

    // Runs the event loop until `n` requests have been recorded, or the time runs out.
    bool waitForRequests(int n, int timeoutMs = 30000);
    // Runs the event loop until every connection has been closed (by either side).
    bool waitForNoConnections(int timeoutMs = 30000);
    // How many connections are open now.
    int openConnections() const;
    // The bytes of endless bodies written so far, on every connection.
    qint64 bytesSent() const { return endlessSent_->load(); }
    // How many endless bodies are still being written: one stops when its
    // client has closed the connection.
    int endlessWriting() const;
    // How many of them hold an answer that stalled after a chunk.
    int stalledConnections() const;
    // Resets (RST) every connection whose answer stalled after a chunk.
    void resetStalled();
    // Writes on every answer that stalled after a chunk, from the chunk after
    // it; it stalls again after chunk `stallAfterChunk` (-1: it runs to its end).
    void resumeStalled(int stallAfterChunk = -1);
    // Answers with `a` every request whose answer stalled before its head: a
    // failure that reads the same every time (a reset before the head may be
    // sent again by the client, one after a chunk may end as if whole).
    void answerHeld(const Answer& a);
    // The answers to requests that `which` takes wait, made, until
    // `releaseAnswer` sends them; an empty function holds none from now on.
    void holdAnswers(std::function<bool(const RecordedRequest&)> which) { holding_ = std::move(which); }
    // How many answers wait to be released.
    int answersKept() const { return int(kept_.size()); }
    // The request of a waiting answer, 0 the oldest.
    const RecordedRequest& keptRequest(int index) const { return kept_.at(size_t(index)).request; }
    // Sends one waiting answer: `index` 0 is the oldest, -1 the newest.
    void releaseAnswer(int index = 0);

Q_SIGNALS:
    void requestRecorded();

private:
    struct Connection;
    struct Route {
        std::vector<Handler> answers;
        size_t next = 0;
    };
    using ConnectionPtr = std::shared_ptr<Connection>;
    void onNewConnection();
    void onData(const ConnectionPtr& c);
    void write(const ConnectionPtr& c, const Answer& a);
    void writeChunk(const ConnectionPtr& c, const std::shared_ptr<Answer>& a, int index);
    void writeEndless(const ConnectionPtr& c, const Answer& a);
    void done(const ConnectionPtr& c, bool close);
    void reset(const ConnectionPtr& c);
    Handler* handlerFor(const RecordedRequest& req);

    QTcpServer server_;
    std::map<std::pair<QByteArray, QByteArray>, Route> routes_;
    std::map<std::pair<QByteArray, QByteArray>, Handler> prefixes_;
    QList<RecordedRequest> requests_;
    std::vector<ConnectionPtr> connections_;
    struct Writer;
    std::vector<std::unique_ptr<Writer>> writers_;
    std::shared_ptr<std::atomic<qint64>> endlessSent_ = std::make_shared<std::atomic<qint64>>(0);
    struct Kept {
        ConnectionPtr connection;
        RecordedRequest request;
        Answer answer;
    };
    std::function<bool(const RecordedRequest&)> holding_;
    std::vector<Kept> kept_;
};

// Runs the event loop until `done()` holds or the time runs out; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000);
