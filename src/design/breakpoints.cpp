#include "design/breakpoints.h"

#include <QPointer>

#include <QCoreApplication>
#include <QVariant>
#include <QWidget>

namespace tavlen {

namespace {
const char* kProp = "tavlenBp";
}

QEvent::Type Breakpoints::changeEvent() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

Breakpoints Breakpoints::of(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        const QVariant v = w->property(kProp);
        if (v.isValid()) return Breakpoints{v.toDouble()};
    }
    return Breakpoints{};
}

void Breakpoints::set(QWidget* host, qreal width) {
    if (!host) return;
    const QVariant old = host->property(kProp);
    if (old.isValid() && old.toDouble() == width) return;
    host->setProperty(kProp, width);
    // A view may rebuild its children while it handles the change; the ones
    // it deleted are skipped.
    QList<QPointer<QWidget>> kids;
    for (QWidget* k : host->findChildren<QWidget*>()) kids.append(k);
    QEvent e(changeEvent());
    QCoreApplication::sendEvent(host, &e);
    for (const QPointer<QWidget>& k : kids)
        if (k) QCoreApplication::sendEvent(k, &e);
}

}  // namespace tavlen
