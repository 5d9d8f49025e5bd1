#pragma once
#include "design/placeholder_page.h"

namespace tavlen {

class Store;

// The session import sheet; its screen is not part of this build yet.
class ImportSessionSheet : public PlaceholderPage {
public:
    explicit ImportSessionSheet(Store&, QWidget* parent = nullptr) : PlaceholderPage(Page::code, parent) {
        setAutoFillBackground(true);
    }
};

}  // namespace tavlen
