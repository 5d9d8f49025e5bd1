/*
 * Gives the current UTC time, or a held moment converted to UTC, from one static optional that
 * lives for the process.
 */
#include "service/clock.h"

namespace tavlen {

namespace {
std::optional<QDateTime>& held() {
    static std::optional<QDateTime> moment;
    return moment;
}
}  // namespace

QDateTime Clock::now() {
    const std::optional<QDateTime>& moment = held();
    return moment ? moment->toUTC() : QDateTime::currentDateTimeUtc();
}

void Clock::hold(std::optional<QDateTime> moment) {
    held() = std::move(moment);
}

}  // namespace tavlen
