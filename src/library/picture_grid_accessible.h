#pragma once
#include <QAccessibleWidget>

#include "design/accessible_children.h"

namespace tavlen {

class PictureGrid;

// The library's grid as assistive technology sees it: a list of pictures,
// each an item named by its prompt, focused where the keyboard is, and
// while the user picks, a check box ticked when chosen. Pressing an item
// opens its picture (or, while picking, ticks it), as a click does.
class PictureGridAccessible : public QAccessibleWidget {
public:
    explicit PictureGridAccessible(PictureGrid* grid);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // Installs the factory that gives every picture grid this interface.
    static void install();
    // Tells a running reader that the keyboard is on the picture at `index`.
    static void focusMoved(PictureGrid* grid, int index);

private:
    PictureGrid* grid() const;
    // Kept by picture id: an item a reader holds stays its picture.
    AccessibleChildren<QString> items_;
};

}  // namespace tavlen
