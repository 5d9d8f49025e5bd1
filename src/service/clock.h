#pragma once
#include <QDateTime>
#include <optional>

namespace tavlen {

// The moment the screens measure "now" from: the demo's made-up times, the
// relative times ("2 ч назад") and the charts' days. The real time unless a
// test holds it still, so two windows opened a minute apart show the same
// texts and a check that compares them never depends on the time of day.
class Clock {
public:
    Clock() = delete;

    static QDateTime now();
    // Holds `now` at `moment` (no value: the real time again). Main thread only.
    static void hold(std::optional<QDateTime> moment);
};

}  // namespace tavlen
