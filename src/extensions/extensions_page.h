#pragma once
#include "design/placeholder_page.h"

namespace tavlen {

class Store;

// The extensions page; its screen is not part of this build yet.
class ExtensionsPage : public PlaceholderPage {
public:
    explicit ExtensionsPage(Store&, QWidget* parent = nullptr) : PlaceholderPage(Page::extensions, parent) {}
};

}  // namespace tavlen
