#pragma once
#include "design/placeholder_page.h"

namespace tavlen {

class Store;

// The connect guide page; its screen is not part of this build yet.
class ConnectPage : public PlaceholderPage {
public:
    explicit ConnectPage(Store&, QWidget* parent = nullptr) : PlaceholderPage(Page::connect, parent) {}
};

}  // namespace tavlen
