#pragma once
#include <QObject>
#include <memory>

namespace tavlen {

// The handle of a running piece of work that can be told to stop. Whoever
// runs the work checks isCancelled() after each await and listens to
// cancelled() to abort a reply in flight or cut a sleep short. Replacing a
// handle does not cancel the work it held.
class CancelFlag : public QObject {
    Q_OBJECT
public:
    bool isCancelled() const { return cancelled_; }
    // Idempotent: the signal fires once, on the first call.
    void cancel();

Q_SIGNALS:
    void cancelled();

private:
    bool cancelled_ = false;
};

using TaskHandle = std::shared_ptr<CancelFlag>;

}  // namespace tavlen
