/*
 * Turns a staged change into JSON and back. A none is written by leaving the member out, so a
 * deletion stays distinct from a file whose new text is empty.
 */
#include "model/change.h"

namespace tavlen {

QJsonObject Change::json() const {
    QJsonObject obj{{"path", path}};
    if (content) obj.insert("content", *content);
    if (original) obj.insert("original", *original);
    return obj;
}

std::optional<Change> Change::from(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject obj = value.toObject();
    if (!obj.value("path").isString()) return std::nullopt;
    Change c{obj.value("path").toString(), std::nullopt, std::nullopt};
    const QJsonValue content = obj.value("content"), original = obj.value("original");
    // A value of another type, such as a number, refuses the whole record; read as none it would
    // turn an edit into a deletion.
    if (content.isString())
        c.content = content.toString();
    else if (!content.isUndefined() && !content.isNull())
        return std::nullopt;
    if (original.isString())
        c.original = original.toString();
    else if (!original.isUndefined() && !original.isNull())
        return std::nullopt;
    return c;
}

}  // namespace tavlen
