#include "design/keep_place.h"

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QWidget>

#include "design/a11y.h"
#include "service/translation.h"

namespace tavlen {

namespace {
const char* const kKeyProperty = "tavlenPlaceKey";
const char* const kControlProperty = "tavlenPlaceControl";
const char* const kCarriedKey = "tavlenCarriedPlace";
const char* const kCarriedControl = "tavlenCarriedControl";
const char* const kCarriedOrder = "tavlenCarriedOrder";
const char* const kCarriedNth = "tavlenCarriedNth";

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

// Where a list shows several items of one key (an id the service sent
// twice): how many controls of `key` come before `keyed` under `root`.
int twinsBefore(const QWidget* root, const QWidget* keyed, const QString& key) {
    int n = 0;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (w == keyed) return n;
        if (ownKey(w) == key && meantToShow(w, root)) ++n;
    }
    return 0;
}

// The `nth` control of `key` under `root` that can take the focus, else the
// last of them.
QWidget* nthKeyed(QWidget* root, const QString& key, int nth) {
    QWidget* found = nullptr;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (ownKey(w) != key || !w->isEnabled() || !meantToShow(w, root)) continue;
        found = w;
        if (nth-- <= 0) break;
    }
    return found;
}
}  // namespace

void KeepPlace::key(QWidget* w, const QString& key) {
    w->setProperty(kKeyProperty, key);
}

void KeepPlace::key(QWidget* w, const QString& item, const QString& control) {
    w->setProperty(kKeyProperty, control + QLatin1Char(':') + item);
    w->setProperty(kControlProperty, control);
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

bool KeepPlace::carry(QWidget* frame, const QWidget* from, const QWidget* before) {
    QString key, control;
    const QWidget* keyed = nullptr;
    for (const QWidget* w = from; w && key.isEmpty(); w = w->parentWidget()) {
        key = ownKey(w);
        control = w->property(kControlProperty).toString();
        if (!key.isEmpty()) keyed = w;
        if (w->isWindow()) break;
    }
    if (!frame || key.isEmpty()) return false;
    const int nth = before && keyed ? twinsBefore(before, keyed, key) : 0;
    if (nth == 0) {
        if (focusKeyed(frame, key, Qt::OtherFocusReason)) return true;
    } else if (QWidget* to = nthKeyed(frame, key, nth); to && to->isVisible()) {
        focusOn(to, Qt::OtherFocusReason);
        return true;
    }
    QStringList order;
    if (before)
        for (const QWidget* w : before->findChildren<QWidget*>())
            if (const QString k = ownKey(w); !k.isEmpty() && !order.contains(k)) order << k;
    frame->setProperty(kCarriedKey, key);
    frame->setProperty(kCarriedControl, control);
    frame->setProperty(kCarriedOrder, order);
    frame->setProperty(kCarriedNth, nth);
    // A reader is told of the frame as the focus arrives: it reads as the
    // wait it is, never as a nameless panel, until the place is taken up.
    A11y::setWaiting(frame, L("Loading"));
    frame->setFocus(Qt::OtherFocusReason);
    return true;
}

namespace {
// What a reader knows a control by: its kind and its name.
bool twins(const QWidget* a, const QWidget* b) {
    if (a->metaObject() != b->metaObject()) return false;
    QAccessibleInterface* ia = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(a));
    QAccessibleInterface* ib = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(b));
    if (!ia || !ib || ia->role() != ib->role()) return false;
    const QString name = ia->text(QAccessible::Name);
    return !name.isEmpty() && name == ib->text(QAccessible::Name);
}
}  // namespace

namespace {
QWidget* twinOf(QWidget* frame, const QWidget* from, const QWidget* before) {
    if (!frame || !from || !before || !before->isAncestorOf(from)) return nullptr;
    int nth = 0;
    for (const QWidget* w : before->findChildren<QWidget*>()) {
        if (w == from) break;
        if (w->isVisible() && twins(w, from)) ++nth;
    }
    QWidget* to = nullptr;
    for (QWidget* w : frame->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || !twins(w, from)) continue;
        to = w;
        if (nth-- <= 0) break;
    }
    return to;
}
}  // namespace

bool KeepPlace::carryTwin(QWidget* frame, const QWidget* from, const QWidget* before) {
    QWidget* to = twinOf(frame, from, before);
    if (!to) return false;
    to->setFocus(Qt::OtherFocusReason);
    return true;
}

QWidget* KeepPlace::counterpart(QWidget* frame, const QWidget* from, const QWidget* before) {
    if (!frame || !from) return nullptr;
    if (const QString key = ownKey(from); !key.isEmpty()) {
        const int nth = before ? twinsBefore(before, from, key) : 0;
        if (QWidget* to = nthKeyed(frame, key, nth); to && to->isVisible()) return to;
    }
    return twinOf(frame, from, before);
}

void KeepPlace::takeUp(QWidget* scope, QWidget* otherwise) {
    QWidget* frame = scope;
    while (frame && !frame->property(kCarriedKey).isValid()) frame = frame->isWindow() ? nullptr : frame->parentWidget();
    if (!frame) return;
    const QString key = frame->property(kCarriedKey).toString();
    const QString control = frame->property(kCarriedControl).toString();
    const QStringList order = frame->property(kCarriedOrder).toStringList();
    const int nth = frame->property(kCarriedNth).toInt();
    const auto drop = [frame] {
        frame->setProperty(kCarriedKey, QVariant());
        frame->setProperty(kCarriedControl, QVariant());
        frame->setProperty(kCarriedOrder, QVariant());
        frame->setProperty(kCarriedNth, QVariant());
    };
    // The user went on meanwhile: the place is theirs to choose.
    if (QApplication::focusWidget() != frame) {
        drop();
        A11y::setWaiting(frame, {});
        return;
    }
    QHash<QString, QWidget*> shown;
    QWidget* anyOfKind = nullptr;
    for (QWidget* w : scope->findChildren<QWidget*>()) {
        const QString k = ownKey(w);
        if (k.isEmpty() || !w->isEnabled() || !meantToShow(w, frame) || shown.contains(k)) continue;
        shown.insert(k, w);
        if (!anyOfKind && !control.isEmpty() && w->property(kControlProperty).toString() == control) anyOfKind = w;
    }
    QWidget* to = nth > 0 && shown.contains(key) ? nthKeyed(scope, key, nth) : shown.value(key);
    const qsizetype at = order.indexOf(key);
    const auto ofKind = [&](qsizetype i) -> QWidget* {
        QWidget* w = shown.value(order[i]);
        return w && !control.isEmpty() && w->property(kControlProperty).toString() == control ? w : nullptr;
    };
    for (qsizetype i = at + 1; !to && at >= 0 && i < order.size(); ++i) to = ofKind(i);
    for (qsizetype i = at - 1; !to && i >= 0; --i) to = ofKind(i);
    if (!to) to = anyOfKind;
    // Nothing of the kind came: the list's own next step takes the place,
    // so the wait never reads on after the load has ended.
    if (!to && otherwise && otherwise->isEnabled() && meantToShow(otherwise, frame)) to = otherwise;
    if (!to) return;
    drop();
    for (QWidget* p = to; p && p != frame; p = p->parentWidget())
        if (p->isHidden()) p->show();
    focusOn(to, Qt::OtherFocusReason);
    // Only once the focus has left it: a name changing under the focus
    // would be read out.
    A11y::setWaiting(frame, {});
}

KeepPlace::KeepPlace(QWidget* scope) : scope_(scope) {
    QWidget* f = QApplication::focusWidget();
    if (!scope || !f || !scope->isAncestorOf(f)) return;
    QWidget* keyed = nullptr;
    for (QWidget* w = f; w && w != scope; w = w->parentWidget()) {
        if (const QString k = ownKey(w); !k.isEmpty()) {
            key_ = k;
            keyed = w;
            break;
        }
    }
    if (key_.isEmpty()) return;
    was_ = f;
    const QList<QWidget*> all = scope->findChildren<QWidget*>();
    bool met = false;
    for (QWidget* w : all) {
        const QString k = ownKey(w);
        if (k.isEmpty()) continue;
        if (w == keyed) met = true;
        if (k == key_ && !met && meantToShow(w, scope)) ++nth_;
        old_ << w;
        if (!order_.contains(k)) {
            order_ << k;
            controls_ << w->property(kControlProperty).toString();
        }
    }
}

QWidget* KeepPlace::fresh(const QString& key, int nth) const {
    const QList<QWidget*> all = scope_->findChildren<QWidget*>();
    QWidget* found = nullptr;
    for (QWidget* w : all) {
        if (ownKey(w) != key || old_.contains(w) || !w->isEnabled() || !meantToShow(w, scope_)) continue;
        bool inOld = false;
        for (const QPointer<QWidget>& o : old_)
            if (o && o->isAncestorOf(w)) inOld = true;
        if (inOld) continue;
        found = w;
        if (nth-- <= 0) break;
    }
    return found;
}

void KeepPlace::restore(QWidget* otherwise) {
    if (!held() || !scope_) return;
    // Only a focus still on the old controls is moved: one the user or a
    // sheet took elsewhere meanwhile stays where it is.
    if (QWidget* f = QApplication::focusWidget(); f && f != was_) {
        bool onOld = false;
        for (const QPointer<QWidget>& o : old_)
            if (o && (o == f || o->isAncestorOf(f))) onOld = true;
        if (!onOld) return;
    }
    QWidget* to = fresh(key_, nth_);
    const qsizetype at = order_.indexOf(key_);
    // The same control of a neighbour first, then any control near.
    const QString control = controls_.value(at);
    for (const bool same : {true, false}) {
        if (same && control.isEmpty()) continue;
        for (qsizetype i = at + 1; !to && i < order_.size(); ++i)
            if (!same || controls_[i] == control) to = fresh(order_[i]);
        for (qsizetype i = at - 1; !to && i >= 0; --i)
            if (!same || controls_[i] == control) to = fresh(order_[i]);
    }
    if (!to && otherwise && otherwise->isEnabled() && !old_.contains(otherwise) && scope_->window() == otherwise->window() &&
        meantToShow(otherwise, otherwise->window()))
        to = otherwise;
    if (!to) return;
    // What is only not shown yet (just made) shows now, so it can take the
    // focus before the old controls go.
    const QWidget* upTo = to == otherwise ? to->window() : scope_.data();
    for (QWidget* p = to; p && p != upTo; p = p->parentWidget())
        if (p->isHidden()) p->show();
    focusOn(to, Qt::OtherFocusReason);
}

}  // namespace tavlen
