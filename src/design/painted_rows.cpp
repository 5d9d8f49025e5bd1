/*
 * Composes the spoken text of a painted row and sends accessibility events when rows are replaced,
 * fold or take the keyboard. Rows are addressed by index, as children of the widget's accessible
 * interface.
 */
#include "design/painted_rows.h"

#include <QAccessible>
#include <QWidget>

#include "design/a11y.h"

namespace tavlen {

QString PaintedRows::spoken(const QStringList& headings, const QStringList& cells) {
    QStringList parts;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QString cell = cells[i].simplified();
        // An empty cell is left out together with its heading, and a cell beyond the headings is
        // read alone: headings Name, Size with cells "a", "", "new" give "Name: a, new".
        if (cell.isEmpty()) continue;
        const QString heading = i < headings.size() ? headings[i].simplified() : QString();
        parts << (heading.isEmpty() ? cell : heading + QStringLiteral(": ") + cell);
    }
    return parts.join(QStringLiteral(", "));
}

void PaintedRows::rowsChanged(QWidget* w) {
    if (!QAccessible::isActive() || !w) return;
    QAccessibleEvent changed(w, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&changed);
}

void PaintedRows::rowOpened(QWidget* w, int row) {
    if (!QAccessible::isActive() || !w) return;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w);
    QAccessibleInterface* item = list ? list->child(row) : nullptr;
    if (!item) return;
    // In a state change event the flags say which states changed, not their new values, so both
    // are set whether the row opened or closed.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent opened(item, changed);
    QAccessible::updateAccessibility(&opened);
    QAccessibleEvent detail(item, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&detail);
}

void PaintedRows::currentChanged(QWidget* w, int row) {
    if (w && w->hasFocus()) A11y::focusItem(w, row);
}

}  // namespace tavlen
