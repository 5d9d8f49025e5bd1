/*
 * Each check lets a missing member pass first, so raw is looked into only for one that is there.
 */
#include "service/reply_shape.h"

namespace tavlen {

namespace ReplyShape {

bool figure(const J& v) {
    return v.missing() || (!v.raw->isBool() && v.num().has_value());
}

bool text(const J& v) {
    return v.missing() || v.str().has_value();
}

bool flag(const J& v) {
    return v.missing() || v.raw->isBool() || v.raw->isDouble();
}

bool object(const J& v) {
    return v.missing() || v.raw->isObject();
}

bool objects(const J& v) {
    if (v.missing()) return true;
    if (!v.raw->isArray()) return false;
    // An empty array passes; one item of another kind, as in [{}, 1], fails the whole.
    for (const QJsonValue& item : v.raw->toArray())
        if (!item.isObject()) return false;
    return true;
}

}  // namespace ReplyShape

}  // namespace tavlen
