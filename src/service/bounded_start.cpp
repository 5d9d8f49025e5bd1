#include "service/bounded_start.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <memory>
#include <utility>

namespace tavlen {

namespace {

// Where Qt's transfer thread waits until the bound of the request it is
// about to start has been queued.
struct Gate {
    QSemaphore open;
    std::atomic<bool> held{false};
};

// A stretch of the main thread inside which Qt may start a request. Its
// gate opens when it ends, whatever happened.
struct Starting {
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    bool queued = false;
    ~Starting() { gate->open.release(); }
};

Starting* starting = nullptr;

BoundedStart::Between& between() {
    static BoundedStart::Between hook;
    return hook;
}

// Replies Qt starts on a later turn of the event loop (one with a body, and
// one again after a redirect Qt follows), with their bounds.
QHash<const QObject*, qint64>& later() {
    static QHash<const QObject*, qint64> replies;
    return replies;
}

// Sets the bound of a reply whose start `start` saw, while its transfer
// thread waits at the gate.
void bound(QNetworkReply* reply, const Starting& start, qint64 size) {
    if (between()) {
        const std::shared_ptr<Gate> gate = start.gate;
        between()([gate] { return gate->held.load(); });
    }
    reply->setReadBufferSize(size);
}

// Qt builds a request's transfer object on the calling thread and moves it
// to its transfer thread just before it queues the start; the move tells
// the object first, on this thread, and then carries over what was queued
// to it, ahead of the start. The object lives at least until that thread
// has run the start, so queueing to it here is safe.
//
// A reply started on a later turn is started from a call queued to it:
// that call is made here, inside a stretch of its own, and its bound set
// once the call returns.
class StartWatch final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ThreadChange) {
            if (starting && !starting->queued && watched->inherits("QHttpThreadDelegate")) {
                starting->queued = true;
                QMetaObject::invokeMethod(
                    watched,
                    [gate = starting->gate] {
                        gate->held.store(true);
                        gate->open.acquire();
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }
        if (event->type() != QEvent::MetaCall || later().isEmpty()) return false;
        const auto found = later().constFind(watched);
        if (found == later().cend()) return false;
        const qint64 size = *found;
        const QPointer<QNetworkReply> reply = static_cast<QNetworkReply*>(watched);
        Starting start;
        Starting* outer = std::exchange(starting, &start);
        watched->event(event);
        starting = outer;
        if (start.queued && reply) {
            later().remove(reply.data());
            bound(reply, start, size);
        }
        return true;
    }
};

StartWatch* watch() {
    static QPointer<StartWatch> watch;
    if (!watch) {
        QCoreApplication* app = QCoreApplication::instance();
        watch = new StartWatch;
        watch->setParent(app);
        app->installEventFilter(watch);
    }
    return watch;
}

}  // namespace

void BoundedStart::setBetweenForTests(Between hook) {
    between() = std::move(hook);
}

QNetworkReply* BoundedStart::send(QNetworkAccessManager* manager, QNetworkRequest request, const QByteArray& method,
                                  const std::optional<QByteArray>& body, qint64 size) {
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    watch();
    QNetworkReply* reply = nullptr;
    if (body) {
        reply = manager->sendCustomRequest(request, method, *body);
        // Started on a later turn; the reader's count of what it took is
        // bounded from now on all the same.
        reply->setReadBufferSize(size);
        later().insert(reply, size);
    } else {
        Starting start;
        Starting* outer = std::exchange(starting, &start);
        reply = manager->sendCustomRequest(request, method);
        starting = outer;
        bound(reply, start, size);
    }
    // Qt starts a reply again, on a later turn, for a redirect it follows.
    QObject::connect(reply, &QNetworkReply::redirected, watch(), [reply, size] { later().insert(reply, size); });
    QObject::connect(reply, &QObject::destroyed, watch(), [reply] { later().remove(reply); });
    return reply;
}

}  // namespace tavlen
