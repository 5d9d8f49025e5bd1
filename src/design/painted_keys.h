#pragma once
#include <QRectF>
#include <functional>

class QWidget;

namespace tavlen {

// How the keyboard moves over a painted grid of items (the models page's
// cards, a row of pills): the arrows, Home and End move it, Space and
// Return press the item it is on.
namespace PaintedKeys {

struct Step {
    bool handled = false;  // one of the grid's keys
    bool press = false;    // Space or Return: the item the keyboard is on
    int next = -1;         // where the keyboard goes; -1 past the grid's edge
};

// What `key` does with the keyboard on the item `at` of `count`;
// `vertical(at, rows)` is the item `rows` rows below `at` (above, when
// negative), or -1 past the edge.
Step step(int key, int at, int count, const std::function<int(int, int)>& vertical);

// After the keyboard moved to the item at `index`, drawn at `rect` of `w`:
// the nearest scroll area that holds `w` shows it, `margin` beyond its
// middle, and a screen reader hears that the focus went to it.
void movedTo(QWidget* w, int index, const QRectF& rect, int margin);

}  // namespace PaintedKeys

}  // namespace tavlen
