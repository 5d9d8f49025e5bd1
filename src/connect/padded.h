#pragma once
#include <QVBoxLayout>
#include <QWidget>

namespace tavlen {

// `w` inside a box that keeps `top` points of space above it: the steps
// give each child its own space above rather than one spacing for all.
inline QWidget* padded(QWidget* w, qreal top, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, int(top), 0, 0);
    col->setSpacing(0);
    w->setParent(box);
    col->addWidget(w);
    return box;
}

}  // namespace tavlen
