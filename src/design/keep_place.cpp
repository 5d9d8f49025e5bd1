#include "design/keep_place.h"

#include <QApplication>
#include <QWidget>

#include "design/a11y.h"

namespace tavlen {

namespace {
const char* const kKeyProperty = "tavlenPlaceKey";

QString ownKey(const QWidget* w) {
    const QVariant v = w->property(kKeyProperty);
    return v.isValid() ? v.toString() : QString();
}

// Whether nothing between `w` and `root` was hidden on purpose: what is only
// not shown yet (just made inside a shown list) will show.
bool meantToShow(const QWidget* w, const QWidget* root) {
    for (const QWidget* p = w; p && p != root; p = p->parentWidget())
        if (p->isHidden() && p->testAttribute(Qt::WA_WState_ExplicitShowHide)) return false;
    return true;
}
}  // namespace

void KeepPlace::key(QWidget* w, const QString& key) {
    w->setProperty(kKeyProperty, key);
}

QString KeepPlace::keyOf(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (const QString k = ownKey(w); !k.isEmpty()) return k;
        if (w->isWindow()) break;
    }
    return {};
}

QWidget* KeepPlace::find(QWidget* root, const QString& key) {
    if (!root || key.isEmpty()) return nullptr;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all)
        if (ownKey(w) == key && w->isVisible()) return w;
    return nullptr;
}

namespace {
void focusOn(QWidget* to, Qt::FocusReason reason) {
    // A keyed row that takes no focus itself hands it to its first control.
    if (to->focusPolicy() == Qt::NoFocus && !to->focusProxy())
        if (const QList<QWidget*> inside = A11y::screenOrder(to); !inside.isEmpty()) to = inside.first();
    to->setFocus(reason);
}
}  // namespace

bool KeepPlace::focusKeyed(QWidget* root, const QString& key, Qt::FocusReason reason) {
    QWidget* to = find(root, key);
    if (!to || !to->isEnabled()) return false;
    focusOn(to, reason);
    return true;
}

KeepPlace::KeepPlace(QWidget* scope) : scope_(scope) {
    QWidget* f = QApplication::focusWidget();
    if (!scope || !f || !scope->isAncestorOf(f)) return;
    for (QWidget* w = f; w && w != scope; w = w->parentWidget()) {
        if (const QString k = ownKey(w); !k.isEmpty()) {
            key_ = k;
            break;
        }
    }
    if (key_.isEmpty()) return;
    was_ = f;
    const QList<QWidget*> all = scope->findChildren<QWidget*>();
    for (QWidget* w : all) {
        const QString k = ownKey(w);
        if (k.isEmpty()) continue;
        old_ << w;
        if (!order_.contains(k)) order_ << k;
    }
}

QWidget* KeepPlace::fresh(const QString& key) const {
    const QList<QWidget*> all = scope_->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (ownKey(w) != key || old_.contains(w) || !w->isEnabled() || !meantToShow(w, scope_)) continue;
        bool inOld = false;
        for (const QPointer<QWidget>& o : old_)
            if (o && o->isAncestorOf(w)) inOld = true;
        if (!inOld) return w;
    }
    return nullptr;
}

void KeepPlace::restore() {
    if (!held() || !scope_) return;
    // Only a focus still on the old controls is moved: one the user or a
    // sheet took elsewhere meanwhile stays where it is.
    if (QWidget* f = QApplication::focusWidget(); f && f != was_) {
        bool onOld = false;
        for (const QPointer<QWidget>& o : old_)
            if (o && (o == f || o->isAncestorOf(f))) onOld = true;
        if (!onOld) return;
    }
    QWidget* to = fresh(key_);
    const qsizetype at = order_.indexOf(key_);
    for (qsizetype i = at + 1; !to && i < order_.size(); ++i) to = fresh(order_[i]);
    for (qsizetype i = at - 1; !to && i >= 0; --i) to = fresh(order_[i]);
    if (!to) return;
    for (QWidget* p = to; p && p != scope_; p = p->parentWidget())
        if (p->isHidden()) p->show();
    focusOn(to, Qt::OtherFocusReason);
}

}  // namespace tavlen
