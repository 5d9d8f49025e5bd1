#pragma once
#include <QVBoxLayout>
#include <QWidget>

#include "design/t.h"

namespace tavlen {

// A framed box for a few lines: children stacked 4 pixels apart at the
// leading edge, 14 pixels of padding, a faint T.fg tint (4 %) with 10-pixel
// corners and a hairline border.
class Cell : public QWidget {
public:
    static constexpr qreal kSpacing = 4, kPadding = 14, kRadius = 10;
    static constexpr Color kFill{0x111111, 0xF2F2F3, 0.04, 0.04};

    explicit Cell(QWidget* parent = nullptr);
    void addWidget(QWidget* w);
    QVBoxLayout* column() const { return col_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* col_;
};

}  // namespace tavlen
