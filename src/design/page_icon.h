#pragma once
#include "model/page.h"
#include "design/ph.h"

namespace tavlen {

// The icon of a page as a member of the icon set: the page names its icon by
// the set's case name, whose raw value starts with a capital.
inline Ph pageIcon(Page page) {
    QString name = Pages::icon(page);
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    return PhIcons::fromRawValue(name).value_or(Ph::sparkle);
}

}  // namespace tavlen
