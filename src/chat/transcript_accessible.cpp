#include "chat/transcript_accessible.h"

#include <QPointer>

#include "chat/transcript.h"

namespace tavlen {

namespace {
const char* const kViewportName = "tavlenTranscriptViewport";

// One painted button of a row.
class ButtonAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ButtonAccessible(Transcript* t, QString row, QString key, QString label)
        : t_(t), row_(std::move(row)), key_(std::move(key)), label_(std::move(label)) {}

    bool isValid() const override { return !t_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return t_ ? t_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return t_ ? QAccessible::queryAccessibleInterface(t_->viewport()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name || t == QAccessible::Description ? label_ : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!t_) return {};
        for (const Transcript::VisibleButton& b : t_->visibleButtons())
            if (b.row == row_ && b.key == key_)
                return QRect(t_->viewport()->mapToGlobal(b.rect.topLeft()), b.rect.size());
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invisible = rect().isNull();
        s.offscreen = s.invisible;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        if (t_ && name == pressAction()) t_->pressButton(row_, key_);
    }

private:
    QPointer<Transcript> t_;
    QString row_;
    QString key_;
    QString label_;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (w && w->objectName() == QLatin1String(kViewportName)) return new TranscriptAccessible(w);
    return nullptr;
}
}  // namespace

TranscriptAccessible::TranscriptAccessible(QWidget* viewport) : QAccessibleWidget(viewport, QAccessible::List) {}

TranscriptAccessible::~TranscriptAccessible() {
    for (QAccessible::Id id : std::as_const(children_)) QAccessible::deleteAccessibleInterface(id);
}

void TranscriptAccessible::install() {
    static const bool once = (QAccessible::installFactory(factory), true);
    (void)once;
}

Transcript* TranscriptAccessible::transcript() const {
    return qobject_cast<Transcript*>(widget()->parentWidget());
}

int TranscriptAccessible::childCount() const {
    Transcript* t = transcript();
    return t ? int(t->visibleButtons().size()) : 0;
}

QAccessibleInterface* TranscriptAccessible::child(int index) const {
    Transcript* t = transcript();
    if (!t) return nullptr;
    const auto buttons = t->visibleButtons();
    if (index < 0 || size_t(index) >= buttons.size()) return nullptr;
    const QString key = buttons[index].row + QChar(0x1F) + buttons[index].key + QChar(0x1F) + buttons[index].label;
    if (auto it = children_.constFind(key); it != children_.constEnd())
        if (QAccessibleInterface* existing = QAccessible::accessibleInterface(*it)) return existing;
    // Buttons of rows long gone are let go so the table stays small.
    if (children_.size() > 256) {
        for (QAccessible::Id id : std::as_const(children_)) QAccessible::deleteAccessibleInterface(id);
        children_.clear();
    }
    auto* made = new ButtonAccessible(t, buttons[index].row, buttons[index].key, buttons[index].label);
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(made);
    children_.insert(key, id);
    return made;
}

int TranscriptAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (int i = 0, n = childCount(); i < n; ++i)
        if (this->child(i) == child) return i;
    return -1;
}

QAccessibleInterface* TranscriptAccessible::childAt(int x, int y) const {
    for (int i = 0, n = childCount(); i < n; ++i)
        if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
    return nullptr;
}

}  // namespace tavlen
