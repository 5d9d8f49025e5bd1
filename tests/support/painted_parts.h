#pragma once
// The paint events a widget receives and the rectangles they cover, for
// tests that check a frame repaints only what moves.
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPaintEvent>
#include <QRect>

struct PaintedParts : QObject {
    int paints = 0;
    QList<QRect> parts;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) parts << r;
        }
        return false;
    }
};
