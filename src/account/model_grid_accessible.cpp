#include "account/model_grid_accessible.h"

#include "account/model_grid.h"
#include "design/painted_item_accessible.h"

namespace tavlen {

namespace {

// Set on the grid once a reader has asked for its interface: before that
// nobody holds anything to tell about changes.
const char* const kModelsReaderSeen = "tavlenModelsReaderSeen";

QStringList cardKeys(const ModelGrid* grid) {
    QStringList out;
    out.reserve(grid->count());
    for (int i = 0; i < grid->count(); ++i) out << grid->keyOf(i);
    return out;
}

// One card, wherever the grid shows it now.
class ModelCardAccessible : public PaintedItemAccessible<ModelGrid> {
public:
    ModelCardAccessible(ModelGrid* grid, QString key) : PaintedItemAccessible(grid, pressAction()), key_(std::move(key)) {}

    bool isValid() const override { return index() >= 0; }
    QString text(QAccessible::Text t) const override {
        const int i = index();
        if (i < 0) return {};
        if (t == QAccessible::Name) return owner_->accessibleName(i);
        if (t == QAccessible::Description) return owner_->tile(i).model.id;
        return {};
    }
    QRect rect() const override {
        const int i = index();
        if (i < 0) return {};
        const QRect local = owner_->tileRect(i).toAlignedRect();
        return QRect(owner_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        const int i = index();
        if (i < 0) {
            s.invisible = true;
            return s;
        }
        s.focusable = true;
        s.focused = owner_->hasFocus() && owner_->keyIndex() == i;
        s.selectable = true;
        s.selected = owner_->selected(i);
        return s;
    }

private:
    int index() const { return owner_ ? owner_->indexOf(key_) : -1; }
    void act() override {
        if (const int i = index(); i >= 0) owner_->choose(i);
    }

    QString key_;
};

QAccessibleInterface* modelGridFactory(const QString&, QObject* object) {
    if (auto* grid = qobject_cast<ModelGrid*>(object)) return new ModelGridAccessible(grid);
    return nullptr;
}

ModelGridAccessible* readerSeen(ModelGrid* grid) {
    if (!grid || !QAccessible::isActive() || !grid->property(kModelsReaderSeen).toBool()) return nullptr;
    return dynamic_cast<ModelGridAccessible*>(QAccessible::queryAccessibleInterface(grid));
}

}  // namespace

ModelGridAccessible::ModelGridAccessible(ModelGrid* grid)
    : QAccessibleWidget(grid, QAccessible::List), told_(cardKeys(grid)) {
    grid->setProperty(kModelsReaderSeen, true);
}

void ModelGridAccessible::install() {
    static const bool once = (QAccessible::installFactory(modelGridFactory), true);
    (void)once;
}

ModelGrid* ModelGridAccessible::grid() const {
    return static_cast<ModelGrid*>(widget());
}

int ModelGridAccessible::childCount() const {
    return grid()->count();
}

QAccessibleInterface* ModelGridAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    const QString key = grid()->keyOf(index);
    return children_.get(key, [&] { return new ModelCardAccessible(grid(), key); });
}

int ModelGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const std::optional<QString> key = children_.keyOf(child);
    return key ? grid()->indexOf(*key) : -1;
}

QAccessibleInterface* ModelGridAccessible::childAt(int x, int y) const {
    const int index = grid()->tileAt(QPointF(grid()->mapFromGlobal(QPoint(x, y))));
    return index >= 0 ? child(index) : nullptr;
}

QAccessibleInterface* ModelGridAccessible::focusChild() const {
    return grid()->hasFocus() && grid()->keyIndex() >= 0 ? child(grid()->keyIndex()) : nullptr;
}

void ModelGridAccessible::changed(ModelGrid* grid) {
    if (ModelGridAccessible* a = readerSeen(grid)) a->cardsChanged();
}

void ModelGridAccessible::selectionChanged(ModelGrid* grid, const QString& was, const QString& now) {
    if (ModelGridAccessible* a = readerSeen(grid)) a->modelsChanged(was, now);
}

void ModelGridAccessible::cardsChanged() {
    const QStringList now = cardKeys(grid());
    children_.tellChanges(told_, now, [this](qsizetype i) { return child(int(i)); });
    told_ = now;
}

void ModelGridAccessible::modelsChanged(const QString& was, const QString& now) {
    QAccessible::State changes;
    changes.selected = true;
    for (int i = 0; i < grid()->count(); ++i) {
        const QString& id = grid()->tile(i).model.id;
        if (id == was || id == now) children_.tellChanged(grid()->keyOf(i), changes, true);
    }
}

}  // namespace tavlen
