/*
 * Presents a pill flow to assistive technology as a list whose items are radio buttons. Qt calls
 * the factory for a widget, the flow's interface makes an item for each key, and an item looks its
 * pill up by index whenever it is asked or pressed. PillFlow calls changed() and currentChanged()
 * after its own data is updated.
 */
#include "design/pill_flow_accessible.h"

namespace tavlen {

namespace {

// One pill: a radio button named by its title, described by its value,
// checked while active (one pill of a flow is the one in use).
class FlowPillAccessible : public KeyedItemAccessible<PillFlow, &PillFlow::pillRect> {
public:
    using KeyedItemAccessible::KeyedItemAccessible;

    QString text(QAccessible::Text t) const override {
        const int i = index();
        // item() does not check its index, so a pill that is gone must stop here.
        if (i < 0) return {};
        if (t == QAccessible::Name) return owner_->item(i).title;
        if (t == QAccessible::Description) return owner_->item(i).value;
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::RadioButton; }

private:
    void addState(int index, QAccessible::State& s) const override {
        s.checkable = true;
        s.checked = owner_->active(index);
    }
    void act() override {
        if (const int i = index(); i >= 0) owner_->activate(i);
    }
};

QAccessibleInterface* pillFlowFactory(const QString&, QObject* object) {
    // Null for other objects lets Qt go on to its other factories.
    if (auto* flow = qobject_cast<PillFlow*>(object)) return new PillFlowAccessible(flow);
    return nullptr;
}

}  // namespace

void PillFlowAccessible::install() {
    // The static makes repeated calls, one per flow built, install the factory once.
    static const bool once = (QAccessible::installFactory(pillFlowFactory), true);
    (void)once;
}

QAccessibleInterface* PillFlowAccessible::makeItem(const QString& key) const {
    return new FlowPillAccessible(owner(), key);
}

void PillFlowAccessible::changed(PillFlow* flow) {
    if (auto* a = seen(flow)) a->tellItemsChanged();
}

void PillFlowAccessible::currentChanged(PillFlow* flow, const QString& was, const QString& now) {
    auto* a = seen(flow);
    if (!a) return;
    QAccessible::State changes;
    // Marks which state changed, not its new value: it is set for the pill that lost the check
    // too.
    changes.checked = true;
    a->tellChanged([&](int i) { return flow->item(i).value == was || flow->item(i).value == now; }, changes, false);
}

}  // namespace tavlen
