#pragma once
#include <QWidget>

namespace tavlen {

class FlowLayout;

// A row of controls that wraps like words when the width runs out. It asks
// for the height its wrapped rows need at its current width, so the
// columns around it make room instead of squeezing a second line away.
class FlowRow : public QWidget {
public:
    explicit FlowRow(qreal spacing, QWidget* parent = nullptr);
    void add(QWidget* w);
    // Lays the rows out again after a child was shown or hidden.
    void refit();

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    FlowLayout* flow_;
};

}  // namespace tavlen
