#pragma once
#include <optional>

#include "design/anim.h"
#include "design/theme.h"

// The desktop's reduce-motion wish and the animation clock's instant switch
// as a test found them, put back however the test ends. Given a time, the
// clock is turned by hand meanwhile, from that time on.
struct MotionWishKept {
    bool reduced = tavlen::Motion::reduced();
    bool instant = tavlen::AnimClock::instant();
    bool byHand = false;
    MotionWishKept() = default;
    explicit MotionWishKept(double handTime) : byHand(true) { tavlen::AnimClock::setManualTime(handTime); }
    ~MotionWishKept() {
        tavlen::Motion::set(reduced);
        tavlen::AnimClock::setInstant(instant);
        if (byHand) tavlen::AnimClock::setManualTime(std::nullopt);
    }
    MotionWishKept(const MotionWishKept&) = delete;
    MotionWishKept& operator=(const MotionWishKept&) = delete;
};
