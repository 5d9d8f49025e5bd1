/*
 * Serves canned HTTP answers over loopback sockets from one background thread that runs a poll
 * loop. The constructor has the socket listening before the thread starts, and the destructor
 * wakes the loop and joins it. Incoming bytes gather per connection, become requests that are
 * recorded and matched to a route, and leave through an output buffer as the socket takes them.
 * Connections belong to the loop alone and need no lock; routes and recorded requests are shared
 * with the test under the mutex, the counters as atomics.
 */
#include "support/threaded_service.h"

#include <QMutexLocker>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

struct ThreadedService::Connection {
    int fd = -1;
    QByteArray in;
    QByteArray out;
    // How far into out the socket has taken bytes; a partial send resumes here.
    qsizetype at = 0;
    bool endless = false;
    QByteArray chunk;  // what an endless body repeats
    bool closed = false;
};

ThreadedService::Reply ThreadedService::endlessEvents() {
    Reply r;
    r.endless = true;
    r.type = "text/event-stream";
    r.start = ": endless\n";
    r.item = R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"endless "}})"
             "\n\n";
    return r;
}

ThreadedService::ThreadedService() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so servers running side by side don't collide;
    // getsockname then reads back which one.
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 64);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
}

ThreadedService::~ThreadedService() {
    // Set before the wake-up, because poll waits without a timeout and the loop looks at the flag
    // after it returns. The descriptors are closed after the join, while nothing polls them.
    stop_.store(true);
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    thread_.join();
    ::close(wake_);
    ::close(listener_);
}

QUrl ThreadedService::origin() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_));
}

void ThreadedService::on(const QByteArray& method, const QByteArray& path, const Reply& reply) {
    QMutexLocker locked(&lock_);
    routes_[{method, path}] = reply;
}

QList<RecordedRequest> ThreadedService::requests() const {
    QMutexLocker locked(&lock_);
    return seen_;
}

void ThreadedService::run() {
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<pollfd> polled;
    while (!stop_.load()) {
        polled.clear();
        polled.push_back({wake_, POLLIN, 0});
        polled.push_back({listener_, POLLIN, 0});
        // Room to write is asked for only while bytes are waiting: an idle socket is nearly always
        // writable, and poll would return at once, over and over.
        for (const auto& c : connections)
            polled.push_back({c->fd, short(POLLIN | (c->endless || c->at < c->out.size() ? POLLOUT : 0)), 0});
        if (::poll(polled.data(), polled.size(), -1) < 0) continue;
        if (polled[1].revents & POLLIN) {
            while (true) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) break;
                auto c = std::make_unique<Connection>();
                c->fd = fd;
                // Appended after polled was built, so the indexes below still match; the newcomer
                // is polled in the next round.
                connections.push_back(std::move(c));
            }
        }
        for (size_t i = 2; i < polled.size(); ++i) {
            Connection& c = *connections[i - 2];
            const short events = polled[i].revents;
            if (events & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[64 * 1024];
                while (!c.closed) {
                    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
                    if (n > 0) {
                        // What comes after an endless answer has begun is let go.
                        if (!c.endless) c.in.append(buffer, n);
                        continue;
                    }
                    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) close(c);
                    break;
                }
                if (!c.closed) answer(c);
            }
            if (!c.closed && (events & POLLOUT)) write(c);
        }
        // Closed connections stay in place until here, since erasing one inside the loop would
        // shift the i - 2 pairing.
        std::erase_if(connections, [](const auto& c) { return c->closed; });
    }
    for (auto& c : connections) close(*c);
}

// Reads every whole request that has come, and queues its answer; an
// endless answer ends the connection's requests.
void ThreadedService::answer(Connection& c) {
    while (!c.endless) {
        std::optional<RecordedRequest> taken = takeRequest(c.in);
        if (!taken) return;
        const RecordedRequest& seen = *taken;
        const QByteArray path = seen.pathOnly();
        Reply reply;
        bool found = false;
        {
            QMutexLocker locked(&lock_);
            seen_.append(seen);
            const auto route = routes_.find({seen.method, path});
            if (route != routes_.end()) {
                reply = route->second;
                found = true;
            }
        }
        // Raised after the request is recorded, so a test that sees a count of 3 finds at least 3
        // in requests().
        count_.fetch_add(1);
        if (!found) reply = json(R"({"error":"not_found"})");
        QByteArray head = !found                     ? QByteArray("HTTP/1.1 404 Not Found\r\n")
                          : !reply.location.isEmpty() ? "HTTP/1.1 302 Found\r\nLocation: " + reply.location + "\r\n"
                                                      : QByteArray("HTTP/1.1 200 OK\r\n");
        head += "Content-Type: " + reply.type + "\r\n";
        if (reply.endless) {
            const QByteArray body = reply.item.repeated(256 * 1024 / reply.item.size());
            c.chunk = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n";
            c.out += head + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(reply.start.size(), 16) + "\r\n" +
                     reply.start + "\r\n";
            c.endless = true;
            writing_.fetch_add(1);
        } else {
            c.out += head + "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
        }
    }
}

void ThreadedService::write(Connection& c) {
    while (!c.closed) {
        if (c.at == c.out.size()) {
            if (!c.endless) {
                c.out.clear();
                c.at = 0;
                return;
            }
            c.out = c.chunk;
            c.at = 0;
        }
        // Without MSG_NOSIGNAL, a client that has hung up would raise SIGPIPE and by default end
        // the test program.
        const ssize_t n = ::send(c.fd, c.out.constData() + c.at, size_t(c.out.size() - c.at), MSG_NOSIGNAL);
        if (n > 0) {
            c.at += n;
            // Response head and chunk framing count too, not just the items.
            if (c.endless) sent_.fetch_add(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        close(c);  // the client closed the connection
    }
}

void ThreadedService::close(Connection& c) {
    // A second call must do nothing: the descriptor number may already belong to another socket,
    // and writing_ would drop twice for one body.
    if (c.closed) return;
    c.closed = true;
    ::close(c.fd);
    if (c.endless) writing_.fetch_sub(1);
}
