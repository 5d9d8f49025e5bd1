#pragma once
#include <QAccessibleWidget>
#include <QStringList>

#include "design/accessible_children.h"

namespace tavlen {

class ModelGrid;

// The models page's cards as assistive technology sees them: a list with
// one item per card, named by the model (and "selected" for the chat
// model), its id as the description, focused where the keyboard is, with
// the press action that chooses the model. The cards are painted, so they
// are offered here instead of as widgets; each item stands for its model,
// not for a place, so a reader that holds one keeps it when the tab changes
// what is shown around it.
class ModelGridAccessible : public QAccessibleWidget {
public:
    explicit ModelGridAccessible(ModelGrid* grid);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // Installs the factory that gives every model grid this interface.
    static void install();
    // Tells a reader which cards went and came since it last heard.
    static void changed(ModelGrid* grid);
    // Tells a reader that the cards of two models changed their state.
    static void selectionChanged(ModelGrid* grid, const QString& was, const QString& now);

private:
    ModelGrid* grid() const;
    void cardsChanged();
    void modelsChanged(const QString& was, const QString& now);

    AccessibleChildren<QString> children_;
    // The cards' keys as a reader last heard of them.
    QStringList told_;
};

}  // namespace tavlen
