/*
 * Turns a library picture into a JSON object and reads one back, rejecting a value with a member
 * of the wrong type instead of filling in defaults.
 */
#include "model/picture.h"

namespace tavlen {

QJsonObject Picture::json() const {
    QJsonObject obj{{"id", id}, {"prompt", prompt}, {"file", file}, {"createdAt", createdAt}};
    if (chatId) obj.insert("chatId", *chatId);
    if (chatTitle) obj.insert("chatTitle", *chatTitle);
    return obj;
}

std::optional<Picture> Picture::from(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    if (!o.value("id").isString() || !o.value("prompt").isString() || !o.value("file").isString() ||
        !o.value("createdAt").isDouble())
        return std::nullopt;
    // The values are matched to the fields by position, so their order has to follow the struct's
    // declaration.
    Picture p{o.value("id").toString(),
              o.value("prompt").toString(),
              o.value("file").toString(),
              o.value("createdAt").toDouble(),
              std::nullopt,
              std::nullopt};
    // An optional member that is absent or null reads as not set, but one of another type, such as
    // a number, rejects the whole picture.
    const QJsonValue chatId = o.value("chatId"), chatTitle = o.value("chatTitle");
    if (chatId.isString())
        p.chatId = chatId.toString();
    else if (!chatId.isUndefined() && !chatId.isNull())
        return std::nullopt;
    if (chatTitle.isString())
        p.chatTitle = chatTitle.toString();
    else if (!chatTitle.isUndefined() && !chatTitle.isNull())
        return std::nullopt;
    return p;
}

}  // namespace tavlen
