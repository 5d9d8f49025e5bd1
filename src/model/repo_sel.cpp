/*
 * Writes the chosen repository and branch as a JSON object and reads them back under the same
 * keys; reading checks types only, so empty strings pass and extra members are ignored.
 */
#include "model/repo_sel.h"

namespace tavlen {

QJsonObject RepoSel::json() const {
    return {{"owner", owner}, {"name", name}, {"branch", branch}, {"defaultBranch", defaultBranch}};
}

std::optional<RepoSel> RepoSel::from(const QJsonObject& obj) {
    const QJsonValue o = obj.value("owner"), n = obj.value("name"), b = obj.value("branch"),
                     d = obj.value("defaultBranch");
    if (!o.isString() || !n.isString() || !b.isString() || !d.isString()) return std::nullopt;
    return RepoSel{o.toString(), n.toString(), b.toString(), d.toString()};
}

}  // namespace tavlen
