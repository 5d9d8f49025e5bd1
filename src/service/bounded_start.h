#pragma once
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <functional>
#include <optional>

namespace tavlen {

// Starts a request whose reply Qt holds at most `bound` bytes of that its
// reader has not taken, from the first byte of the answer on.
//
// Qt reads a reply on its transfer thread, and reads an unbounded one for as
// long as the socket has bytes, deaf to everything queued to that thread
// meanwhile: a bound that reaches the thread after the first byte of a fast
// answer may not be heard for as long as the answer keeps coming. The
// thread hears a bound only once it has started the request (one heard
// before is dropped), and the start is queued to it from this thread: inside
// the call for a request without a body, on a later turn of the event loop
// for one with a body, and again on a later turn for a redirect Qt follows.
// Whichever it is, the thread is kept waiting at a gate from before the
// start is queued until the bound has been queued behind it, so it hears
// the start and the bound in one pass over its queue, before it reads a
// byte. (Qt moves its transfer object to the thread just before it queues
// the start; the application's event filter hears the move and queues the
// gate to that object, ahead of the start.)
// HTTP/2 is not offered: Qt 6.4 reads an HTTP/2 answer whatever the bound.
class BoundedStart {
public:
    // `method` is sent as given ("GET", "POST", …); `body`, when given, goes
    // with its Content-Length. Call on the main thread.
    static QNetworkReply* send(QNetworkAccessManager* manager, QNetworkRequest request, const QByteArray& method,
                               const std::optional<QByteArray>& body, qint64 bound);

    // Tests: runs between the start of a request and its bound, handed
    // whether Qt's transfer thread waits at the gate now; an empty function
    // runs nothing.
    using Between = std::function<void(const std::function<bool()>& held)>;
    static void setBetweenForTests(Between between);
};

}  // namespace tavlen
