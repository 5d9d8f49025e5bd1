#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "service/stream.h"
#include "service/stream_event.h"

namespace tavlen {

// How the data objects of the help chat's answer become text pieces.
struct SupportRules {
    // Appends the object's piece, if any; returns the error when the object
    // carries an "error" member (the piece of the same object stays delivered).
    static std::optional<StreamEventError> apply(const QJsonObject& object, QList<QString>& out);
};

// The help chat's answer: text pieces, no end mark. A failed status ends it
// with an error read from the status alone; the body is never read.
class SupportStream final : public Stream<QString> {
public:
    SupportStream() : Stream(true) {}
    using StreamBase::start;

protected:
    void onHead(int status, const QByteArray& contentType) override;
    std::optional<StreamEventError> onObject(const QJsonObject& object) override;

private:
    QList<QString> batch_;
};

}  // namespace tavlen
