#pragma once
#include <QString>

namespace tavlen {

// The commit the last successful commit run made: its hash and web address.
// Views read it from `Workspace::lastCommit()` to link to the commit.
struct LastCommit {
    QString sha;
    QString url;

    bool operator==(const LastCommit&) const = default;
};

}  // namespace tavlen
