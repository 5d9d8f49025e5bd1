#pragma once
// Laying out, in a long column of parts stacked top to bottom, only the
// parts that reach into an area, while the others keep estimated heights.
// A part is held by pointer and has `top`, `height` and `laid`.
#include <QtGlobal>
#include <algorithm>
#include <cstddef>

namespace tavlen {

// Lays out (`lay(part)`) the waiting parts that reach into [from, to), then
// stacks them again (`place()`, which updates `waiting`), until the area
// holds none: each round can bring more waiting parts into it, as the ones
// laid out come out shorter than estimated. Returns how far the content at
// `keep` moved down: the parts wholly above it that changed height.
template <class Parts, class Lay, class Place>
qreal layOutNear(Parts& parts, const std::size_t& waiting, qreal from, qreal to, qreal keep, Lay lay, Place place) {
    qreal shift = 0;
    for (int round = 0; round < 8 && waiting > 0; ++round) {
        auto it = std::partition_point(parts.begin(), parts.end(),
                                       [&](const auto& part) { return part->top + part->height < from; });
        bool changed = false;
        for (; it != parts.end() && (*it)->top < to; ++it) {
            auto& part = **it;
            if (part.laid) continue;
            const qreal before = part.height;
            const bool above = part.top + before <= keep;
            lay(part);
            changed = true;
            if (above) {
                shift += part.height - before;
                keep += part.height - before;
            }
        }
        if (!changed) break;
        place();
    }
    return shift;
}

}  // namespace tavlen
