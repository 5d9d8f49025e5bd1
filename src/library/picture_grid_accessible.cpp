/*
 * Answers a screen reader's questions about the painted grid, whose tiles are no widgets and so
 * have no interfaces of their own. The factory gives the grid widget its interface, and that one
 * hands out an item per picture when asked, kept by picture id. An item stores the id and looks up
 * its index at each question, so a changed list needs no word to the items. A press goes back out
 * through the grid's activated signal.
 */
#include "library/picture_grid_accessible.h"

#include "design/a11y.h"
#include "design/painted_item_accessible.h"
#include "library/picture_grid.h"
#include "service/chat_meta.h"

namespace tavlen {

namespace {

class PictureItemAccessible : public PaintedItemAccessible<PictureGrid> {
public:
    PictureItemAccessible(PictureGrid* grid, QString id) : PaintedItemAccessible(grid, pressAction()), id_(std::move(id)) {}

    bool isValid() const override { return owner_ && index() >= 0; }
    QString text(QAccessible::Text t) const override {
        const int i = index();
        if (i < 0) return {};
        const Picture& p = owner_->pictures()[i];
        if (t == QAccessible::Name) return p.prompt;
        if (t == QAccessible::Description) return p.chatTitle ? ChatMeta::shownTitle(*p.chatTitle) : QString();
        return {};
    }
    // cellRect speaks in the grid's coordinates and a reader in the screen's, so the corner is
    // mapped and the size carried over.
    QRect rect() const override {
        const int i = index();
        if (i < 0) return {};
        const QRect r = owner_->cellRect(i).toAlignedRect();
        return QRect(owner_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        return owner_ && owner_->picking() ? QAccessible::CheckBox : QAccessible::ListItem;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const int i = index();
        if (i < 0) return s;
        s.focusable = true;
        s.focused = owner_->hasFocus() && owner_->current() == i;
        if (owner_->picking()) {
            s.checkable = true;
            s.checked = owner_->isSelected(owner_->pictures()[i].id);
        }
        return s;
    }

private:
    void act() override {
        const int i = index();
        if (i >= 0) Q_EMIT owner_->activated(owner_->pictures()[i]);
    }
    // Searches the list for the id. -1 means there is no owner or the picture has left the list;
    // callers then answer with an empty value or do nothing.
    int index() const {
        if (!owner_) return -1;
        const QList<Picture>& all = owner_->pictures();
        for (int i = 0; i < all.size(); ++i)
            if (all[i].id == id_) return i;
        return -1;
    }

    QString id_;
};

QAccessibleInterface* pictureGridFactory(const QString&, QObject* object) {
    if (auto* grid = qobject_cast<PictureGrid*>(object)) return new PictureGridAccessible(grid);
    return nullptr;
}

}  // namespace

PictureGridAccessible::PictureGridAccessible(PictureGrid* grid) : QAccessibleWidget(grid, QAccessible::List) {
    if (grid->accessibleName().isEmpty()) grid->setAccessibleName(QStringLiteral("Картинки"));
}

void PictureGridAccessible::install() {
    // The initialiser of a local static runs once, so repeated calls do not register the factory
    // again.
    static const bool once = (QAccessible::installFactory(pictureGridFactory), true);
    (void)once;
}

void PictureGridAccessible::focusMoved(PictureGrid* grid, int index) {
    // Without the keyboard focus nothing is told, so a current tile that changes in the background
    // is not read out as a focus move.
    if (grid->hasFocus()) A11y::focusItem(grid, index);
}

PictureGrid* PictureGridAccessible::grid() const {
    return static_cast<PictureGrid*>(widget());
}

int PictureGridAccessible::childCount() const {
    return int(grid()->pictures().size());
}

QAccessibleInterface* PictureGridAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    const QString id = grid()->pictures()[index].id;
    PictureGrid* g = grid();
    return items_.get(id, [g, id] { return new PictureItemAccessible(g, id); }, 4 * childCount() + 64);
}

// Goes from the interface back to its id, then to that id's place in the list as it is now.
int PictureGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const std::optional<QString> id = items_.keyOf(child);
    if (!id) return -1;
    const QList<Picture>& all = grid()->pictures();
    for (int i = 0; i < all.size(); ++i)
        if (all[i].id == *id) return i;
    return -1;
}

QAccessibleInterface* PictureGridAccessible::childAt(int x, int y) const {
    const int i = grid()->indexAt(grid()->mapFromGlobal(QPoint(x, y)));
    return i >= 0 ? child(i) : nullptr;
}

QAccessibleInterface* PictureGridAccessible::focusChild() const {
    return grid()->hasFocus() && childCount() > 0 ? child(grid()->current()) : nullptr;
}

}  // namespace tavlen
