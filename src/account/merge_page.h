#pragma once
#include "design/placeholder_page.h"

namespace tavlen {

class Store;

// The key merging page; its screen is not part of this build yet.
class MergePage : public PlaceholderPage {
public:
    explicit MergePage(Store&, QWidget* parent = nullptr) : PlaceholderPage(Page::merge, parent) {}
};

}  // namespace tavlen
