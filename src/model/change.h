#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

namespace tavlen {

// One staged change of the repository: new text, or a deletion when
// `content` is none; `original` is none for a file that did not exist.
struct Change {
    QString path;
    std::optional<QString> content;
    std::optional<QString> original;

    bool operator==(const Change&) const = default;

    // "content" and "original" are written only when present.
    QJsonObject json() const;
    // "path" must be a string; a missing or null "content"/"original" is none.
    static std::optional<Change> from(const QJsonValue& value);
};

}  // namespace tavlen
