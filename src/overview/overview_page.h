#pragma once
#include "design/placeholder_page.h"

namespace tavlen {

class Store;

// The usage overview page; its screen is not part of this build yet.
class OverviewPage : public PlaceholderPage {
public:
    explicit OverviewPage(Store&, QWidget* parent = nullptr) : PlaceholderPage(Page::overview, parent) {}
};

}  // namespace tavlen
