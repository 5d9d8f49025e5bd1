#pragma once
#include "design/placeholder_page.h"

namespace tavlen {

class Store;

// The answers page; its screen is not part of this build yet.
class FaqPage : public PlaceholderPage {
public:
    explicit FaqPage(Store&, QWidget* parent = nullptr) : PlaceholderPage(Page::faq, parent) {}
};

}  // namespace tavlen
