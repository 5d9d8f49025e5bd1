#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

namespace tavlen {

// One stored picture of the library.
struct Picture {
    QString id;
    QString prompt;
    QString file;          // file name inside the library folder
    double createdAt = 0;  // ms since 1970, with its fraction
    std::optional<QString> chatId;
    std::optional<QString> chatTitle;

    bool operator==(const Picture&) const = default;

    // "chatId" and "chatTitle" are written only when present.
    QJsonObject json() const;
    // "id", "prompt", "file" (strings) and "createdAt" (number) are required.
    static std::optional<Picture> from(const QJsonValue& value);
};

}  // namespace tavlen
