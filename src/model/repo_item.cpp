/*
 * Builds a repository item from one element of GitHub's list, reading each member with its own
 * fallback, so an incomplete element still gives an item, with 0 as its id if need be.
 */
#include "model/repo_item.h"
#include "service/fmt.h"

namespace tavlen {

RepoItem RepoItem::from(const J& e) {
    RepoItem item;
    item.id = Fmt::integer(e["id"].num(0)).value_or(0);
    item.owner = e["owner"]["login"].str(QString());
    item.name = e["name"].str(QString());
    item.isPrivate = e["private"].boolean();
    item.defaultBranch = e["default_branch"].str(QStringLiteral("main"));
    item.description = e["description"].str(QString());
    item.updatedAt = e["updated_at"].str(QString());
    item.canPush = e["permissions"]["push"].boolean();
    return item;
}

}  // namespace tavlen
