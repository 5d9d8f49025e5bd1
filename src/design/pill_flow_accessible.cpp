#include "design/pill_flow_accessible.h"

#include "design/painted_item_accessible.h"
#include "design/pill_flow.h"

namespace tavlen {

namespace {

// Set on the row once a reader has asked for its interface: before that
// nobody holds anything to tell about changes.
const char* const kPillsReaderSeen = "tavlenPillsReaderSeen";

QStringList pillKeys(const PillFlow* flow) {
    QStringList out;
    out.reserve(flow->count());
    for (int i = 0; i < flow->count(); ++i) out << flow->keyOf(i);
    return out;
}

// One pill, wherever the row shows it now.
class FlowPillAccessible : public PaintedItemAccessible<PillFlow> {
public:
    FlowPillAccessible(PillFlow* flow, QString key) : PaintedItemAccessible(flow, pressAction()), key_(std::move(key)) {}

    bool isValid() const override { return index() >= 0; }
    QString text(QAccessible::Text t) const override {
        const int i = index();
        if (i < 0) return {};
        if (t == QAccessible::Name) return owner_->item(i).title;
        if (t == QAccessible::Description) return owner_->item(i).value;
        return {};
    }
    QRect rect() const override {
        const int i = index();
        if (i < 0) return {};
        const QRect local = owner_->pillRect(i).toAlignedRect();
        return QRect(owner_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override {
        QAccessible::State s;
        const int i = index();
        if (i < 0) {
            s.invisible = true;
            return s;
        }
        s.focusable = true;
        s.focused = owner_->hasFocus() && owner_->keyIndex() == i;
        s.checkable = true;
        s.checked = owner_->active(i);
        return s;
    }

private:
    int index() const { return owner_ ? owner_->indexOf(key_) : -1; }
    void act() override {
        if (const int i = index(); i >= 0) owner_->activate(i);
    }

    QString key_;
};

QAccessibleInterface* pillFlowFactory(const QString&, QObject* object) {
    if (auto* flow = qobject_cast<PillFlow*>(object)) return new PillFlowAccessible(flow);
    return nullptr;
}

PillFlowAccessible* pillsReaderSeen(PillFlow* flow) {
    if (!flow || !QAccessible::isActive() || !flow->property(kPillsReaderSeen).toBool()) return nullptr;
    return dynamic_cast<PillFlowAccessible*>(QAccessible::queryAccessibleInterface(flow));
}

}  // namespace

PillFlowAccessible::PillFlowAccessible(PillFlow* flow) : QAccessibleWidget(flow, QAccessible::List), told_(pillKeys(flow)) {
    flow->setProperty(kPillsReaderSeen, true);
}

void PillFlowAccessible::install() {
    static const bool once = (QAccessible::installFactory(pillFlowFactory), true);
    (void)once;
}

PillFlow* PillFlowAccessible::flow() const {
    return static_cast<PillFlow*>(widget());
}

int PillFlowAccessible::childCount() const {
    return flow()->count();
}

QAccessibleInterface* PillFlowAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    const QString key = flow()->keyOf(index);
    return children_.get(key, [&] { return new FlowPillAccessible(flow(), key); });
}

int PillFlowAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const std::optional<QString> key = children_.keyOf(child);
    return key ? flow()->indexOf(*key) : -1;
}

QAccessibleInterface* PillFlowAccessible::childAt(int x, int y) const {
    const int index = flow()->pillAt(QPointF(flow()->mapFromGlobal(QPoint(x, y))));
    return index >= 0 ? child(index) : nullptr;
}

QAccessibleInterface* PillFlowAccessible::focusChild() const {
    return flow()->hasFocus() && flow()->keyIndex() >= 0 ? child(flow()->keyIndex()) : nullptr;
}

void PillFlowAccessible::changed(PillFlow* flow) {
    PillFlowAccessible* a = pillsReaderSeen(flow);
    if (!a) return;
    const QStringList now = pillKeys(flow);
    a->children_.tellChanges(a->told_, now, [a](qsizetype i) { return a->child(int(i)); });
    a->told_ = now;
}

void PillFlowAccessible::currentChanged(PillFlow* flow, const QString& was, const QString& now) {
    PillFlowAccessible* a = pillsReaderSeen(flow);
    if (!a) return;
    QAccessible::State changes;
    changes.checked = true;
    for (int i = 0; i < flow->count(); ++i)
        if (flow->item(i).value == was || flow->item(i).value == now) a->children_.tellChanged(flow->keyOf(i), changes, false);
}

}  // namespace tavlen
