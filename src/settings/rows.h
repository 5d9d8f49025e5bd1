#pragma once
#include <QWidget>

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
    int count() const;

private:
    QVBoxLayout* col_;
};

}  // namespace tavlen
