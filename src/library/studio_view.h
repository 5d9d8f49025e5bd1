#pragma once
#include "design/placeholder_page.h"

namespace tavlen {

class Store;
class Menus;

// The image studio sheet; its screen is not part of this build yet.
class StudioView : public PlaceholderPage {
public:
    StudioView(Store&, Menus&, QWidget* parent = nullptr) : PlaceholderPage(Page::library, parent) {
        setAutoFillBackground(true);
    }
};

}  // namespace tavlen
