#pragma once
#include "design/placeholder_page.h"

namespace tavlen {

class Store;

// The settings page; its screen is not part of this build yet.
class SettingsPage : public PlaceholderPage {
public:
    explicit SettingsPage(Store&, QWidget* parent = nullptr) : PlaceholderPage(Page::settings, parent) {}
};

}  // namespace tavlen
