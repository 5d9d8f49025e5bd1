#pragma once
#include <QString>

namespace tavlen {

// The commit the agent proposes and the user accepts or declines.
struct Proposal {
    QString message;
    QString summary;

    bool operator==(const Proposal&) const = default;
};

}  // namespace tavlen
