#pragma once
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace tavlen {

// The row list of the settings cards: children stacked at the leading edge
// with no space between them; the cards put a Hairline between rows.
class Rows : public QWidget {
public:
    explicit Rows(QWidget* parent = nullptr);
    void addWidget(QWidget* w);
    // Removes and deletes every row.
    void clear();
    // Builds the rows again through `fill` (which adds them), the keyboard's
    // place kept on the control of the same key (KeepPlace), else on
    // `otherwise` when no row has one left. The list shows while it has
    // rows.
    void refill(const std::function<void()>& fill, QWidget* otherwise = nullptr);
    int count() const;

private:
    QVBoxLayout* col_;
};

}  // namespace tavlen
