/*
 * Plays an HTTP/1.1 service on the loopback address, so that a test can script the replies and
 * look at the requests. Bytes read from a socket gather in its Connection; onData cuts requests
 * off them, records them, finds an answer through handlerFor and passes it to write, which sends
 * it whole, in timed chunks or from a thread. A connection serves one request at a time: busy is
 * set when a request is taken and cleared by done. Parked answers go on when the test calls for
 * them. Apart from the endless writers' threads, the work is driven by the event loop, which must
 * keep turning.
 */
#include "support/service_double.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include <utility>

namespace {

// The phrase is for people reading the traffic; clients act on the number. A status outside the
// list still needs a well-formed status line, so it gets a neutral word.
QByteArray reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 402:
            return "Payment Required";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// HTTP header names do not depend on case: "content-length" and "Content-Length" are one header.
bool sameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// ---- Answer ----

Answer Answer::json(int status, const QByteArray& body) {
    Answer a;
    a.status = status;
    a.body = body;
    a.header("Content-Type", "application/json");
    return a;
}

Answer Answer::json(int status, const QJsonObject& body) {
    return json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

Answer Answer::text(int status, const QByteArray& body, const QByteArray& type) {
    Answer a;
    a.status = status;
    a.body = body;
    // An empty type sends no Content-Type at all, which lets a test see how the client takes a
    // reply without one.
    if (!type.isEmpty()) a.header("Content-Type", type);
    return a;
}

Answer Answer::empty(int status) {
    Answer a;
    a.status = status;
    return a;
}

Answer Answer::stream(const QList<QByteArray>& chunks, int status, const QByteArray& type) {
    Answer a;
    a.status = status;
    a.streamed = true;
    a.chunks = chunks;
    if (!type.isEmpty()) a.header("Content-Type", type);
    return a;
}

Answer Answer::compressedStream(const QByteArray& text, int pieceBytes) {
    // qCompress writes the zlib form behind four bytes of length: the
    // zlib form is what "deflate" names.
    const QByteArray packed = qCompress(text, 9).mid(4);
    QList<QByteArray> pieces;
    // The last piece may be shorter: 20000 packed bytes in pieces of 8192 give 8192, 8192 and
    // 3616. pieceBytes must be above zero, or the loop would not advance.
    for (qsizetype at = 0; at < packed.size(); at += pieceBytes) pieces.append(packed.mid(at, pieceBytes));
    return stream(pieces).header("Content-Encoding", "deflate");
}

Answer Answer::redirect(int status, const QByteArray& location) {
    Answer a;
    a.status = status;
    a.header("Location", location);
    return a;
}

Answer Answer::unending(const QByteArray& type) {
    Answer a;
    a.endless = true;
    if (!type.isEmpty()) a.header("Content-Type", type);
    return a;
}

Answer Answer::unendingEvents() {
    Answer a = unending("text/event-stream");
    // A line that begins with a colon is a comment in an event stream, so the client gets bytes
    // but no event from it. The blank line after each item closes that event.
    a.endlessStart = ": endless\n";
    a.endlessItem =
        R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"endless "}})"
        "\n\n";
    return a;
}

Answer Answer::unendingLine() {
    Answer a = unending("text/event-stream");
    // The start leaves the JSON string open and no item holds a quote or a line end, so the
    // client's line buffer keeps growing without a complete line to parse.
    a.endlessStart = R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":")";
    a.endlessItem = "endless ";
    return a;
}

// ---- RecordedRequest ----

std::optional<RecordedRequest> takeRequest(QByteArray& buffer) {
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return std::nullopt;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    RecordedRequest req;
    // value() gives an empty array past the end, so a malformed request line yields an empty
    // method or path instead of an out-of-range access.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.method = first.value(0);
    req.path = first.value(1);
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Skips lines with no colon and lines whose name is empty.
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed(), value = line.mid(colon + 1).trimmed();
        req.headers.append({name, value});
        if (sameName(name, "Content-Length")) length = value.toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n". With the head ending at 100 and a Content-Length of
    // 20, the buffer must hold 124 bytes before the request is taken.
    if (buffer.size() < end + 4 + length) return std::nullopt;
    req.body = buffer.mid(end + 4, length);
    buffer.remove(0, end + 4 + length);
    // A buffer read to its end lets go of its room: a body of tens of
    // megabytes would stay with the connection, counted as the client's.
    if (buffer.isEmpty()) buffer = QByteArray();
    return req;
}

QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [n, v] : headers)
        if (sameName(n, name)) return v;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
    return headerCount(name) > 0;
}

int RecordedRequest::headerCount(const QByteArray& name) const {
    int n = 0;
    for (const auto& h : headers)
        if (sameName(h.first, name)) ++n;
    return n;
}

QJsonObject RecordedRequest::json() const {
    return QJsonDocument::fromJson(body).object();
}

QByteArray RecordedRequest::pathOnly() const {
    const int q = path.indexOf('?');
    return q < 0 ? path : path.left(q);
}

// ---- ServiceDouble ----

struct ServiceDouble::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool busy = false;  // an answer is being written
    bool closed = false;
    bool stalled = false;  // the answer stopped after a chunk, the connection left open
    bool held = false;     // no answer yet: it stalled before its head
    // What a stalled answer has left to write, and from which chunk.
    std::shared_ptr<Answer> rest;
    int restFrom = 0;
};

// The thread keeps plain pointers to both flags, so a Writer must stay at one address and outlive
// its thread. It is therefore held by unique_ptr and kept until the destructor has joined the
// thread.
struct ServiceDouble::Writer {
    std::atomic<bool> stop = false;
    std::atomic<bool> ended = false;
    std::thread thread;
};

ServiceDouble::ServiceDouble() {
    connect(&server_, &QTcpServer::newConnection, this, &ServiceDouble::onNewConnection);
    // Port 0 lets the system pick a free port, so several doubles can run side by side; port()
    // tells which one it was.
    if (!server_.listen(QHostAddress::LocalHost, 0)) qFatal("service double: cannot listen on 127.0.0.1");
}

ServiceDouble::~ServiceDouble() {
    // Every writer is told to stop before the first join, so their last poll waits overlap instead
    // of adding up.
    for (auto& w : writers_) w->stop = true;
    for (auto& w : writers_) w->thread.join();
    server_.close();
    for (auto& c : connections_) {
        c->closed = true;
        if (c->socket) {
            // abort() emits disconnected at once, and that handler erases from connections_, the
            // very list this loop walks. Cutting the signal first keeps the iteration valid.
            c->socket->disconnect(this);
            c->socket->abort();
        }
    }
}

QUrl ServiceDouble::origin() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

quint16 ServiceDouble::port() const {
    return server_.serverPort();
}

void ServiceDouble::on(const QByteArray& method, const QByteArray& path, const Answer& answer) {
    on(method, path, Handler([answer](const RecordedRequest&) { return answer; }));
}

void ServiceDouble::on(const QByteArray& method, const QByteArray& path, Handler handler) {
    // Replaces whatever the route had, queued answers included, and starts its count again. A
    // single handler is also the last one, so it serves every later request.
    routes_[{method, path}] = Route{{std::move(handler)}, 0};
}

void ServiceDouble::onPrefix(const QByteArray& method, const QByteArray& prefix, Handler handler) {
    prefixes_[{method, prefix}] = std::move(handler);
}

// An empty list still makes a route, one that handlerFor finds without an answer: the request gets
// 404 and prefix routes are not tried.
void ServiceDouble::queue(const QByteArray& method, const QByteArray& path, const QList<Answer>& answers) {
    Route route;
    for (const Answer& a : answers) route.answers.push_back([a](const RecordedRequest&) { return a; });
    routes_[{method, path}] = std::move(route);
}

void ServiceDouble::clearRoutes() {
    routes_.clear();
    prefixes_.clear();
}

QList<RecordedRequest> ServiceDouble::requestsTo(const QByteArray& method, const QByteArray& path) const {
    QList<RecordedRequest> out;
    for (const auto& r : requests_)
        if (r.method == method && r.pathOnly() == path) out.append(r);
    return out;
}

bool ServiceDouble::waitForRequests(int n, int timeoutMs) {
    return waitUntil([&] { return requests_.size() >= n; }, timeoutMs);
}

bool ServiceDouble::waitForNoConnections(int timeoutMs) {
    return waitUntil([&] { return openConnections() == 0; }, timeoutMs);
}

void ServiceDouble::resetStalled() {
    // A reset may end the connection at once, which takes it off the list.
    const std::vector<ConnectionPtr> all = connections_;
    for (const auto& c : all)
        if (c->stalled) reset(c);
}

void ServiceDouble::resumeStalled(int stallAfterChunk) {
    const std::vector<ConnectionPtr> all = connections_;
    for (const auto& c : all) {
        if (!c->stalled || !c->rest) continue;
        c->stalled = false;
        // rest is emptied before writing goes on, because writeChunk may stall again within this
        // call and store it anew. The Answer is the copy write made for this one reply, so the new
        // stall point does not touch the route's own answer.
        const std::shared_ptr<Answer> a = std::exchange(c->rest, nullptr);
        // Indexes count from the start of the answer. After a stall at chunk 1, restFrom is 2:
        // passing 2 sends one more chunk and stalls again, while passing 1 or -1 matches no later
        // chunk and runs to the end.
        a->stallAfterChunk = stallAfterChunk;
        writeChunk(c, a, c->restFrom);
    }
}

void ServiceDouble::answerHeld(const Answer& a) {
    const std::vector<ConnectionPtr> all = connections_;
    // Clearing held as it is read means each request is answered once. write does not look at
    // stallBeforeHead or headDelayMs, so the answer given here goes out at once.
    for (const auto& c : all)
        if (std::exchange(c->held, false)) write(c, a);
}

void ServiceDouble::releaseAnswer(int index) {
    if (kept_.empty()) return;
    // An index past the end is clamped: with three waiting, 7 and -1 both pick the third. Once one
    // is removed, the answers after it move down by one.
    const size_t at = index < 0 ? kept_.size() - 1 : std::min(size_t(index), kept_.size() - 1);
    // A copy, since the erase destroys the element before write uses its connection and answer.
    const Kept k = kept_[at];
    kept_.erase(kept_.begin() + qsizetype(at));
    write(k.connection, k.answer);
}

// Kept shares ownership of its Connection, so this can still be asked after the disconnect took it
// off connections_. The index must name a waiting answer; at() throws otherwise.
bool ServiceDouble::keptAbandoned(int index) const {
    const ConnectionPtr& c = kept_.at(size_t(index)).connection;
    return c->closed || !c->socket || c->socket->state() != QAbstractSocket::ConnectedState;
}

int ServiceDouble::openConnections() const {
    int n = 0;
    for (const auto& c : connections_)
        if (!c->closed && c->socket && c->socket->state() == QAbstractSocket::ConnectedState) ++n;
    return n;
}

int ServiceDouble::endlessWriting() const {
    int n = 0;
    // Finished writers stay in writers_ until the destructor, so the flags are counted, not the
    // list.
    for (const auto& w : writers_)
        if (!w->ended.load()) ++n;
    return n;
}

int ServiceDouble::stalledConnections() const {
    int n = 0;
    for (const auto& c : connections_)
        if (c->stalled && !c->closed && c->socket && c->socket->state() == QAbstractSocket::ConnectedState) ++n;
    return n;
}

void ServiceDouble::onNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto c = std::make_shared<Connection>();
        c->socket = socket;
        connections_.push_back(c);
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { onData(c); });
        // The lambda's own copy of c keeps the Connection alive through the erase. The socket goes
        // by deleteLater because it is still emitting this signal.
        connect(socket, &QTcpSocket::disconnected, this, [this, c] {
            c->closed = true;
            if (c->socket) c->socket->deleteLater();
            std::erase(connections_, c);
        });
    }
}

// Tries the path with its query, then without it, then the prefixes. The pointer leads into the
// route tables and is good only until that route is replaced or cleared, so the caller uses it at
// once.
ServiceDouble::Handler* ServiceDouble::handlerFor(const RecordedRequest& req) {
    auto it = routes_.find({req.method, req.path});
    if (it == routes_.end()) it = routes_.find({req.method, req.pathOnly()});
    if (it == routes_.end()) {
        // The longest prefix route of this method that the path begins with.
        Handler* best = nullptr;
        qsizetype length = -1;
        for (auto& [key, handler] : prefixes_)
            if (key.first == req.method && req.pathOnly().startsWith(key.second) && key.second.size() > length) {
                best = &handler;
                length = key.second.size();
            }
        return best;
    }
    if (it->second.answers.empty()) return nullptr;
    Route& route = it->second;
    // With two queued answers, next goes 0, 1, 2 and stays there, so requests get the first, the
    // second, then the second again.
    Handler* h = &route.answers[std::min(route.next, route.answers.size() - 1)];
    if (route.next < route.answers.size()) ++route.next;
    return h;
}

void ServiceDouble::onData(const ConnectionPtr& c) {
    if (c->closed || !c->socket) return;
    c->buffer += c->socket->readAll();
    // Answers to pipelined requests must leave in order, so while one is under way further bytes
    // just wait in the buffer. A whole answer clears busy before write returns, and the loop then
    // takes the next request.
    while (!c->busy) {
        std::optional<RecordedRequest> taken = takeRequest(c->buffer);
        if (!taken) return;  // the head or the body has not all arrived
        const RecordedRequest& req = *taken;
        requests_.append(req);
        Q_EMIT requestRecorded();

        Answer a;
        if (Handler* h = handlerFor(req)) {
            a = (*h)(req);
        } else {
            a = Answer::json(404, QByteArray(R"({"error":"not_found"})"));
        }
        c->busy = true;
        // Holding comes first: an answer kept here is later sent straight through write, so its
        // stallBeforeHead and headDelayMs have no effect.
        if (holding_ && holding_(req)) {
            kept_.push_back(Kept{c, req, a});
            return;
        }
        if (a.stallBeforeHead) {
            c->held = true;
            return;
        }
        if (a.headDelayMs > 0) {
            QTimer::singleShot(a.headDelayMs, this, [this, c, a] { write(c, a); });
            return;
        }
        write(c, a);
    }
}

void ServiceDouble::write(const ConnectionPtr& c, const Answer& a) {
    if (c->closed || !c->socket) return;
    QTcpSocket* s = c->socket;
    if (a.raw) {
        s->write(*a.raw);
        s->flush();
        // Qt closes the socket only after the pending bytes are written. busy stays set, so
        // nothing more is read as a request here.
        s->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reason(a.status) + "\r\n";
    bool close = false;
    for (const auto& [n, v] : a.headers) {
        head += n + ": " + v + "\r\n";
        if (sameName(n, "Connection") && v.toLower() == "close") close = true;
    }
    if (a.endless) {
        Answer endless = a;
        // The head and first chunk travel in body, so the writer thread has one run of bytes to
        // send first; the start "[" becomes "1\r\n[\r\n". endlessStart must not be empty, as a
        // chunk of size 0 would end the body.
        endless.body = head + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(a.endlessStart.size(), 16) +
                       "\r\n" + a.endlessStart + "\r\n";
        writeEndless(c, endless);
        return;
    }
    if (a.streamed) {
        head += "Transfer-Encoding: chunked\r\n\r\n";
        s->write(head);
        s->flush();
        writeChunk(c, std::make_shared<Answer>(a), 0);
        return;
    }
    head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n\r\n";
    s->write(head + a.body);
    s->flush();
    done(c, close);
}

// Sends one chunk and books the next by timer, so the event loop turns between chunks. At the same
// index a reset wins over a stall, and a stall after the last chunk also holds back the closing
// chunk.
void ServiceDouble::writeChunk(const ConnectionPtr& c, const std::shared_ptr<Answer>& a, int index) {
    if (c->closed || !c->socket) return;
    QTcpSocket* s = c->socket;
    if (index >= a->chunks.size()) {
        s->write("0\r\n\r\n");
        s->flush();
        done(c, false);
        return;
    }
    const QByteArray& chunk = a->chunks[index];
    if (!chunk.isEmpty()) {  // an empty HTTP chunk would end the body
        s->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        s->flush();
    }
    if (index == a->resetAfterChunk) {
        // Give the client time to take what was sent before the reset throws it away.
        QTimer::singleShot(std::max(a->chunkDelayMs, 30), this, [this, c] { reset(c); });
        return;
    }
    if (index == a->stallAfterChunk) {
        c->stalled = true;
        c->rest = a;
        c->restFrom = index + 1;
        return;
    }
    QTimer::singleShot(a->chunkDelayMs, this, [this, c, a, index] { writeChunk(c, a, index + 1); });
}

void ServiceDouble::writeEndless(const ConnectionPtr& c, const Answer& a) {
    if (c->closed || !c->socket) return;
    // A descriptor of its own: the socket's object stays on this thread and
    // sees the client's close, while the writer keeps the pipe full. The
    // copy shares the socket's non-blocking mode, so it waits in poll.
    const int fd = ::dup(int(c->socket->socketDescriptor()));
    if (fd < 0) return;
    auto w = std::make_unique<Writer>();
    w->thread = std::thread([fd, head = a.body, item = a.endlessItem, sent = endlessSent_, stop = &w->stop,
                             ended = &w->ended] {
        // Whole items only, up to 256 KiB: the 8 bytes of "endless " repeat 32768 times, a chunk
        // size of "40000" in hex. An item must hold between 1 byte and 256 KiB, as zero repeats
        // would make a closing chunk.
        const QByteArray body = item.repeated(256 * 1024 / item.size());
        const QByteArray chunk = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n";
        QByteArray pending = head;
        qsizetype at = 0;
        while (!stop->load()) {
            // A chunk is sent to its last byte before the next starts; a partial send only moves
            // at forward, or the chunk framing would break.
            if (at == pending.size()) {
                pending = chunk;
                at = 0;
            }
            pollfd p{fd, POLLOUT, 0};
            // The 50 ms limit brings the thread back to the stop flag even when the client reads
            // nothing, so the destructor's join does not hang.
            if (::poll(&p, 1, 50) <= 0) continue;
            // MSG_NOSIGNAL turns a write to a closed connection into an error; the default SIGPIPE
            // would end the test process.
            const ssize_t n = ::send(fd, pending.constData() + at, size_t(pending.size() - at), MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (n <= 0) break;  // the client closed the connection
            at += n;
            // Counts the bytes the socket took, with the head and the chunk framing among them.
            // The counter is shared by ownership, unlike the two flags.
            sent->fetch_add(n);
        }
        ::close(fd);
        // Set after the close, so a writer counted as ended has already given up its descriptor.
        ended->store(true);
    });
    writers_.push_back(std::move(w));
}

void ServiceDouble::done(const ConnectionPtr& c, bool close) {
    c->busy = false;
    if (close) {
        if (c->socket) c->socket->disconnectFromHost();
        return;
    }
    // Bytes already in the buffer bring no new readyRead, so a waiting request needs this push.
    // The timer avoids re-entering onData, which may be the caller further up.
    if (!c->buffer.isEmpty()) QTimer::singleShot(0, this, [this, c] { onData(c); });
}

void ServiceDouble::reset(const ConnectionPtr& c) {
    if (c->closed || !c->socket) return;
    // A zero linger time makes the close a reset (RST) instead of an orderly end.
    struct linger lg = {1, 0};
    ::setsockopt(int(c->socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    // abort() runs the disconnected handler at once, which erases from connections_. c must
    // therefore be the caller's own copy, not an element of that list.
    c->socket->abort();
    c->closed = true;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // time-out of 0. It is asked again about every 2 ms and should be cheap and free of side
    // effects.
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
