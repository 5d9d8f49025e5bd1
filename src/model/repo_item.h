#pragma once
#include <QString>

#include "service/json.h"

namespace tavlen {

// One repository as the repository picker lists it. Views read its fields;
// `Workspace::repositories()` makes them.
struct RepoItem {
    qint64 id = 0;
    QString owner;
    QString name;
    bool isPrivate = false;
    QString defaultBranch = QStringLiteral("main");
    QString description;
    QString updatedAt;
    bool canPush = false;

    bool operator==(const RepoItem&) const = default;

    // From one element of GitHub's repository list; missing members take the
    // defaults above.
    static RepoItem from(const J& element);
};

}  // namespace tavlen
