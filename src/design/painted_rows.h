#pragma once
#include <QRect>
#include <QStringList>
#include <optional>

class QWidget;

namespace tavlen {

// A widget that paints rows of text itself (a table, a list of records, a
// picker's rows, cards of files) implements this to be read as a list: one
// item per row, whose name is the row as a reader says it, each cell after
// its column's heading. A list the keyboard walks says which row it is on; a
// row that folds says whether it is open; a row that can be pressed offers
// the press.
class PaintedRows {
public:
    virtual ~PaintedRows() = default;
    virtual int readerRowCount() const = 0;
    virtual QString readerRowText(int row) const = 0;
    // Where the row is painted, in the widget's coordinates.
    virtual QRect readerRowRect(int row) const = 0;
    // More of the row, read after its name (an open card's content).
    virtual QString readerRowDetail(int) const { return {}; }
    // The row the keyboard is on, -1 for none.
    virtual int readerCurrentRow() const { return -1; }
    // Whether the row is open, for a row that folds.
    virtual std::optional<bool> readerRowOpen(int) const { return std::nullopt; }
    // Whether the row is the one chosen, for a list to choose from.
    virtual std::optional<bool> readerRowChosen(int) const { return std::nullopt; }
    // Presses the row as a click on it does; false when rows take no press.
    virtual bool readerPress(int) { return false; }
    virtual bool readerRowsPress() const { return false; }

    // "heading: cell" for each cell that has a text, joined with commas.
    static QString spoken(const QStringList& headings, const QStringList& cells);
    // Tells a running reader that `w`'s rows are new.
    static void rowsChanged(QWidget* w);
    // Tells a running reader that `row` of `w` opened or closed, and so has
    // more or less to read.
    static void rowOpened(QWidget* w, int row);
    // Tells a running reader that the keyboard moved to `row` of `w`.
    static void currentChanged(QWidget* w, int row);
};

}  // namespace tavlen
