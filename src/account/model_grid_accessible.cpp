/*
 * Presents the painted cards to Qt's accessibility layer as items that hold a key instead of a
 * place. An item looks up its current index before it reads or chooses a card and gives up when
 * that is negative, so the cards may change while a reader holds it. The static functions pass
 * changes on to readers.
 */
#include "account/model_grid_accessible.h"

namespace tavlen {

namespace {

// One card: named by its model, described by the model's id, selected
// while its model is the chat model.
class ModelCardAccessible : public KeyedItemAccessible<ModelGrid, &ModelGrid::tileRect> {
public:
    using KeyedItemAccessible::KeyedItemAccessible;

    QString text(QAccessible::Text t) const override {
        const int i = index();
        if (i < 0) return {};
        if (t == QAccessible::Name) return owner_->accessibleName(i);
        if (t == QAccessible::Description) return owner_->tile(i).model.id;
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

private:
    void addState(int index, QAccessible::State& s) const override {
        s.selectable = true;
        s.selected = owner_->selected(index);
    }
    void act() override {
        if (const int i = index(); i >= 0) owner_->choose(i);
    }
};

QAccessibleInterface* modelGridFactory(const QString&, QObject* object) {
    // Qt asks its factories about objects of other classes too; a null answer leaves those to the
    // next factory.
    if (auto* grid = qobject_cast<ModelGrid*>(object)) return new ModelGridAccessible(grid);
    return nullptr;
}

}  // namespace

void ModelGridAccessible::install() {
    // The static's initialiser runs once however often install() is called, so the factory is
    // registered a single time.
    static const bool once = (QAccessible::installFactory(modelGridFactory), true);
    (void)once;
}

QAccessibleInterface* ModelGridAccessible::makeItem(const QString& key) const {
    return new ModelCardAccessible(owner(), key);
}

void ModelGridAccessible::changed(ModelGrid* grid) {
    if (auto* a = seen(grid)) a->tellItemsChanged();
}

void ModelGridAccessible::selectionChanged(ModelGrid* grid, const QString& was, const QString& now) {
    auto* a = seen(grid);
    if (!a) return;
    QAccessible::State changes;
    changes.selected = true;
    // Compares model ids, not card keys, so a model listed twice has both of its cards reported.
    a->tellChanged(
        [&](int i) {
            const QString& id = grid->tile(i).model.id;
            return id == was || id == now;
        },
        changes, true);
}

}  // namespace tavlen
