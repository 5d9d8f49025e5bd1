#pragma once
#include <QList>
#include <QPointer>
#include <QWidget>

class QLayout;

namespace tavlen {

// A grid whose column count follows the window width: one column below 640,
// two below 1024, min(max, 3) below 1280 and `max` from there on. Columns
// share the width equally (after the gaps); rows and columns are `spacing`
// apart; each cell sits at the top of its row, centred in its column (a cell
// that expands horizontally fills the column).
class AutoGrid : public QWidget {
public:
    AutoGrid(int max, qreal spacing, QWidget* parent = nullptr);

    void addWidget(QWidget* w);
    int max() const { return max_; }
    qreal spacing() const { return spacing_; }
    // The column count at the window width `width`.
    static int columns(qreal width, int max);
    int columns() const;
    // The most columns it shows, in a wide window.
    int maxColumns() const { return max_; }
    // Grids shown one under another (the groups of one list) give up a
    // column together, so their columns line up: each counts the widest
    // least cell of them all.
    static void share(const QList<AutoGrid*>& grids);
    // The least width a column may have: the widest least cell of this
    // grid and the grids it shares with.
    qreal leastColumn() const;

protected:
    bool event(QEvent* e) override;

private:
    int max_;
    qreal spacing_;
    QList<QPointer<AutoGrid>> peers_;
};

}  // namespace tavlen
