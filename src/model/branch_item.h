#pragma once
#include <QString>

#include "service/json.h"

namespace tavlen {

// One branch of a repository as the repository picker lists it; made by
// `Workspace::branches()`.
struct BranchItem {
    QString name;
    QString sha;

    bool operator==(const BranchItem&) const = default;

    // From one element of GitHub's branch list.
    static BranchItem from(const J& element);
};

}  // namespace tavlen
