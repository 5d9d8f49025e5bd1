#pragma once
#include "app/placeholder_page.h"

class Store;

// The chat page; its screen is not part of this build yet.
class ChatView : public PlaceholderPage {
public:
    explicit ChatView(Store&, QWidget* parent = nullptr) : PlaceholderPage(Page::code, parent) {}
};
