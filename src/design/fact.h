#pragma once
#include "design/cell.h"

namespace tavlen {

class TextBlock;

// A labelled value in a Cell: the label in Inter Medium 12 (T.muted), the
// value on one line in Inter Regular 13.5, or Geist Mono 13.5 when `mono`,
// cut with an ellipsis when it does not fit.
class Fact : public Cell {
public:
    static constexpr qreal kLabelFont = 12, kValueFont = 13.5;

    Fact(const QString& label, const QString& value, bool mono = false, QWidget* parent = nullptr);
    void setValue(const QString& v);
    TextBlock* valueView() const { return value_; }

private:
    TextBlock* label_;
    TextBlock* value_;
};

}  // namespace tavlen
