#include "design/a11y.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "design/button_accessible.h"
#include "design/shell_button.h"

namespace tavlen {

namespace {
const char* const kA11yRoleProperty = "tavlenA11yRole";

// A widget given a role by A11y::mark: its name falls back to a label's text.
class MarkedAccessible : public QAccessibleWidget {
public:
    explicit MarkedAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Client) {}
    QAccessible::Role role() const override { return A11y::markedRole(widget()); }
    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty()) {
            if (auto* label = qobject_cast<const QLabel*>(widget())) s = label->text();
        }
        return s;
    }
};

bool a11yPointerLast = false;

// Watches every press the program gets to know whether the user is on the
// keyboard or the pointer now.
class InputModalityWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::TouchBegin:
            case QEvent::TabletPress:
                a11yPointerLast = true;
                break;
            case QEvent::KeyPress:
                a11yPointerLast = false;
                break;
            default:
                break;
        }
        return false;
    }
};

QAccessibleInterface* a11yFactory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return nullptr;
    if (auto* b = qobject_cast<ShellButton*>(w)) return new ButtonAccessible(b);
    if (A11y::markedRole(w) != QAccessible::NoRole) return new MarkedAccessible(w);
    return nullptr;
}
}  // namespace

void A11y::install() {
    static const bool once = (QAccessible::installFactory(a11yFactory), true);
    (void)once;
    static bool watching = false;
    if (!watching && QCoreApplication::instance()) {
        watching = true;
        QCoreApplication::instance()->installEventFilter(new InputModalityWatch(QCoreApplication::instance()));
    }
}

bool A11y::pointerLast() {
    return a11yPointerLast;
}

bool A11y::keyboardFocus(Qt::FocusReason reason, bool was) {
    switch (reason) {
        case Qt::MouseFocusReason:
        case Qt::PopupFocusReason:
            return false;
        case Qt::ActiveWindowFocusReason:
            return was;
        default:
            // Tab too: Qt hands the focus on "by Tab" when the focused
            // control hides, which after a click is no keyboard focus.
            return !pointerLast();
    }
}

void A11y::mark(QWidget* w, QAccessible::Role role, const QString& name) {
    install();
    w->setProperty(kA11yRoleProperty, int(role));
    if (!name.isEmpty()) w->setAccessibleName(name);
}

QAccessible::Role A11y::markedRole(const QWidget* w) {
    const QVariant v = w->property(kA11yRoleProperty);
    return v.isValid() ? QAccessible::Role(v.toInt()) : QAccessible::NoRole;
}

void A11y::announce(QWidget* w) {
    if (!QAccessible::isActive() || !w) return;
    QAccessibleEvent alert(w, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    QAccessibleEvent changed(w, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

bool A11y::trapTab(QWidget* root, bool next) {
    QList<QWidget*> chain;
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (root->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !chain.contains(w))
            chain.append(w);
    }
    if (chain.isEmpty()) return true;
    QWidget* focus = QApplication::focusWidget();
    // A field's inner editor stands for the field.
    int at = -1;
    for (int i = 0; i < chain.size(); ++i)
        if (chain[i] == focus || chain[i]->isAncestorOf(focus)) at = i;
    const int n = int(chain.size());
    const int to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : -1) + n) % n;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace tavlen
