#pragma once
// A loopback HTTP/1.1 server that reads requests and answers them from a
// thread of its own, as a real service does: its answer may come while the
// test's thread is still inside the call that sent the request. (The
// service double answers from the test's thread, so an answer never comes
// before the client's thread returns to its event loop.)
//
//   ThreadedService svc;                                  // listening at once
//   svc.on("GET", "/api/settings", ThreadedService::endless());
//   svc.on("GET", "/api/memory", ThreadedService::json(R"({"text":""})"));
//   API api(svc.origin());
//   ... run the client ...
//   EXPECT_LT(svc.bytesSent(), limit);
//
// A whole answer keeps its connection open for the next request; an endless
// one is a chunked body written as fast as the socket takes it until the
// client closes the connection; a redirect is a 302 without a body.
// Unmatched requests get 404. Requests are recorded as the double records
// them. The thread is ended and joined when the server goes.
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QUrl>
#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "support/service_double.h"

class ThreadedService {
public:
    struct Reply {
        bool endless = false;
        QByteArray type = "application/json";
        QByteArray body;                          // a whole answer's body
        QByteArray start = "[";                   // an endless one's first bytes
        QByteArray item = R"({"role":"user","content":"endless"},)";  // and what follows, over and over
        QByteArray location;                      // a redirect's target: answered 302
    };
    static Reply json(const QByteArray& body) { return Reply{false, "application/json", body, {}, {}}; }
    static Reply endless() { return Reply{true}; }
    static Reply redirect(const QByteArray& location) {
        Reply r;
        r.location = location;
        return r;
    }
    // An event stream whose events never end.
    static Reply endlessEvents();

    ThreadedService();
    ~ThreadedService();
    ThreadedService(const ThreadedService&) = delete;
    ThreadedService& operator=(const ThreadedService&) = delete;

    QUrl origin() const;
    // The answer to every request of this method and path (without the query).
    void on(const QByteArray& method, const QByteArray& path, const Reply& reply);

    // Every request read so far, in order.
    QList<RecordedRequest> requests() const;
    int requestCount() const { return count_.load(); }
    // The bytes of endless bodies written so far.
    qint64 bytesSent() const { return sent_.load(); }
    // How many endless bodies are still being written.
    int endlessWriting() const { return writing_.load(); }

private:
    struct Connection;
    void run();
    void answer(Connection& c);
    void write(Connection& c);
    void close(Connection& c);

    int listener_ = -1;
    int wake_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    std::atomic<qint64> sent_{0};
    std::atomic<int> writing_{0};
    mutable QMutex lock_;  // routes_ and seen_
    std::map<std::pair<QByteArray, QByteArray>, Reply> routes_;
    QList<RecordedRequest> seen_;
    std::thread thread_;
};
