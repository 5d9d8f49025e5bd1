/*
 * Keeps at most one open menu request and signals each change only after the stored request has
 * been updated.
 */
#include "design/menus.h"

namespace tavlen {

void Menus::open(MenuRequest request) {
    current_ = std::move(request);
    Q_EMIT currentChanged(true);
}

void Menus::close() {
    if (!current_) return;
    current_.reset();
    Q_EMIT currentChanged(true);
}

void Menus::reset() {
    if (!current_) return;
    current_.reset();
    Q_EMIT currentChanged(false);
}

}  // namespace tavlen
