#pragma once
#include "service/paths.h"
#include "design/placeholder_page.h"

namespace tavlen {

class Store;

// The models page; its screen is not part of this build yet. Its tab is
// kept in the preference "tc-models-tab".
class ModelsPage : public PlaceholderPage {
public:
    explicit ModelsPage(Store&, QWidget* parent = nullptr) : PlaceholderPage(Page::models, parent) {}
    QString tab() const { return Paths::prefs().value("tc-models-tab", "all").toString(); }
    void setTab(const QString& t) { Paths::prefs().setValue("tc-models-tab", t); }
};

}  // namespace tavlen
