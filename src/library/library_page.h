#pragma once
#include "design/placeholder_page.h"

namespace tavlen {

class Store;

// The picture library page; its screen is not part of this build yet.
class LibraryPage : public PlaceholderPage {
public:
    explicit LibraryPage(Store&, QWidget* parent = nullptr) : PlaceholderPage(Page::library, parent) {}
};

}  // namespace tavlen
