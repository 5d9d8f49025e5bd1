#pragma once
#include "account/model_grid.h"
#include "design/keyed_list_accessible.h"

namespace tavlen {

// The models page's cards as assistive technology sees them: a list with
// one item per card, named by the model (and "selected" for the chat
// model), its id as the description, focused where the keyboard is, with
// the press action that chooses the model. The cards are painted, so they
// are offered here instead of as widgets; each item stands for its model,
// not for a place, so a reader that holds one keeps it when the tab changes
// what is shown around it.
class ModelGridAccessible : public KeyedListAccessible<ModelGrid, &ModelGrid::tileAt> {
public:
    using KeyedListAccessible::KeyedListAccessible;

    // Installs the factory that gives every model grid this interface.
    static void install();
    // Tells a reader which cards went and came since it last heard.
    static void changed(ModelGrid* grid);
    // Tells a reader that the cards of two models changed their state.
    static void selectionChanged(ModelGrid* grid, const QString& was, const QString& now);

protected:
    QAccessibleInterface* makeItem(const QString& key) const override;
};

}  // namespace tavlen
