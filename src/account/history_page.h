#pragma once
#include "design/placeholder_page.h"

namespace tavlen {

class Store;

// The request history page; its screen is not part of this build yet.
class HistoryPage : public PlaceholderPage {
public:
    explicit HistoryPage(Store&, QWidget* parent = nullptr) : PlaceholderPage(Page::history, parent) {}
};

}  // namespace tavlen
