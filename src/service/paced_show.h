#pragma once
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

namespace tavlen {

// Shows a value that changes faster than the window draws at most once a
// frame, from the event loop: an answer whose pieces arrive as fast as the
// connection allows is shown as often as it can be seen, never once per
// piece. Each showing costs the length of the whole answer (the window
// copies it and parses its end again), so showing every piece made the
// pieces' handling grow with the square of the answer and held input and
// painting behind it. Between two showings the event loop turns, so a
// press of «Стоп» is handled within a frame whatever the arrival rate.
//
//   PacedShow pace([&] { show(text); });
//   while (piece) { text += piece; pace.request(); }
//   pace.flush();   // before the final text is handed on
//
// The first request after a pause is shown on the next turn of the loop.
// The object may live in a coroutine's frame: destroyed, it shows nothing.
class PacedShow {
public:
    static constexpr int kFrameMs = 16;

    explicit PacedShow(std::function<void()> show);
    PacedShow(const PacedShow&) = delete;
    PacedShow& operator=(const PacedShow&) = delete;

    // Something changed: it is shown within a frame.
    void request();
    // Shows now what waits to be shown, if anything.
    void flush();
    // Forgets what waits: the caller shows the value itself.
    void drop() { timer_.stop(); }
    bool waiting() const { return timer_.isActive(); }

private:
    void fire();

    std::function<void()> show_;
    QTimer timer_;
    QElapsedTimer since_;  // since the last showing
};

}  // namespace tavlen
