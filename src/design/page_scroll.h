#pragma once
#include "design/plain_scroll.h"

class QVBoxLayout;

namespace tavlen {

// The scrolling frame of an account page: one column, at most 1440 pixels
// wide, at the leading edge, with margins of 16 at the sides and 20 on top
// in a window narrower than 768, 24 and 24 from there on, and 64 below.
class PageScroll : public PlainScroll {
public:
    static constexpr qreal kMaxColumn = 1440;
    static constexpr qreal kSideNarrow = 16, kSide = 24, kTopNarrow = 20, kTop = 24, kBottom = 64;

    explicit PageScroll(QWidget* parent = nullptr);
    // Adds a block at the bottom of the page.
    void addWidget(QWidget* w);
    QWidget* column() const { return column_; }
    QMargins pageMargins() const;

protected:
    bool event(QEvent* e) override;

private:
    void applyMargins();
    QWidget* column_;
    QVBoxLayout* blocks_;
};

}  // namespace tavlen
