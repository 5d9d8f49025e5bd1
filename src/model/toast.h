#pragma once
#include <QString>
#include <QUuid>
#include <optional>

namespace tavlen {

// One short notice at the edge of the window; a new one for every notify.
struct Toast {
    QUuid id;
    QString text;
    std::optional<QString> detail;
    bool ok = true;  // success look when true, failure look when false
    // Work still under way (neither a success nor a failure yet): a neutral
    // look, and the notice stays until the work has ended.
    bool busy = false;

    bool operator==(const Toast&) const = default;
};

}  // namespace tavlen
