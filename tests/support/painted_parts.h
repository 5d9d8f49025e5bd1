#pragma once
// The paint events a widget receives and the rectangles they cover, for
// tests that check a frame repaints only what moves.
#include <QEvent>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPaintEvent>
#include <QRect>
#include <QRegion>
#include <QWidget>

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

// What every widget of the application was painted for, installed on the
// application: a repaint of one part paints every widget that is not opaque
// under and over it there too.
struct PaintedWidgets : QObject {
    // By widget, what it painted, in its own coordinates.
    QHash<QWidget*, QRegion> painted;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType())
            painted[static_cast<QWidget*>(o)] += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};
