#include "design/breakpoints.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace tavlen {

namespace {
// The widths written, by the widget they were written on. Views ask on
// every pass of their layout and every frame; a look-up in this table costs
// far less than reading a named property of each ancestor.
QHash<const QObject*, qreal>& hostWidths() {
    static QHash<const QObject*, qreal> widths;
    return widths;
}
}  // namespace

QEvent::Type Breakpoints::changeEvent() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

Breakpoints Breakpoints::of(const QWidget* w) {
    const QHash<const QObject*, qreal>& widths = hostWidths();
    if (widths.isEmpty()) return Breakpoints{};
    for (; w; w = w->parentWidget())
        if (const auto it = widths.constFind(w); it != widths.cend()) return Breakpoints{*it};
    return Breakpoints{};
}

void Breakpoints::set(QWidget* host, qreal width) {
    if (!host) return;
    QHash<const QObject*, qreal>& widths = hostWidths();
    const auto it = widths.find(host);
    if (it != widths.end() && *it == width) return;
    if (it == widths.end())
        QObject::connect(host, &QObject::destroyed, [host] { hostWidths().remove(host); });
    widths.insert(host, width);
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
