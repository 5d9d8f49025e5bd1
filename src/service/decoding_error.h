#pragma once
#include <QString>
#include <stdexcept>

namespace tavlen {

// A reply that does not decode into the record the caller asked for: not
// JSON, a required member missing, or a member of the wrong JSON kind. It is
// not an `APIError`: the service answered, but not with what was expected.
class DecodingError : public std::runtime_error {
public:
    explicit DecodingError(const QString& detail) : std::runtime_error(detail.toStdString()) {}
};

}  // namespace tavlen
