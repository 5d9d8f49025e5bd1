#pragma once
#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>

namespace tavlen {

// One file waiting in the composer for the next message.
struct Attachment {
    enum class Kind { image, pdf, text };

    QUuid id;
    QString name;  // shown; a re-encoded image ends in ".jpg"
    Kind kind = Kind::text;
    QByteArray data;  // the bytes that are sent
    QString mediaType;
    std::optional<QString> text;  // decoded text of a text file only

    bool operator==(const Attachment&) const = default;
};

}  // namespace tavlen
