#pragma once
#include <QScrollArea>

namespace tavlen {

// A scroll area that is only a window onto what it holds: no frame and no
// background of its own, so the card or page under it shows through; no Tab
// stop, since the controls inside take Tab and the area follows the focus;
// the held widget as wide as the view, and no sideways scroll bar. The
// vertical bar shows when needed unless the caller turns it off, where the
// place scrolls by the wheel alone or draws its own edge.
class PlainScroll : public QScrollArea {
public:
    explicit PlainScroll(QWidget* parent = nullptr, Qt::ScrollBarPolicy vertical = Qt::ScrollBarAsNeeded);

protected:
    // It draws nothing of its own: a repaint of what lies under it (a
    // moving field) does not set up a painter and a style for it.
    bool event(QEvent* e) override;
};

}  // namespace tavlen
