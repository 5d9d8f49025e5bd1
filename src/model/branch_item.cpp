/*
 * Reads a branch's name and the nested sha of its commit.
 */
#include "model/branch_item.h"

namespace tavlen {

BranchItem BranchItem::from(const J& e) {
    return BranchItem{e["name"].str(QString()), e["commit"]["sha"].str(QString())};
}

}  // namespace tavlen
