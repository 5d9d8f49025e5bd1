#pragma once
#include "design/shell_button.h"
#include <QList>
#include <QWidget>

#include "connect/connect_step.h"

namespace tavlen {

class ConnectPage;

// The row of the four steps above the connect guide, on a faintly tinted
// rounded strip. Each item is a button to its step: a 20-point circle (the
// number in the brand colour for the current step, a check mark for passed
// steps, a bordered number for coming ones), the step's name (on a narrow
// window only for the current step) and, from 1024 points on, the summary
// of a passed step. On a narrow window, or where the four names do not fit,
// the current item takes the free width and the others shrink to their
// marks.
class ConnectStepper : public QWidget {
public:
    static constexpr qreal kPad = 4, kSpacing = 4, kRadius = 12;
    static constexpr qreal kItemHeight = 36, kItemRadius = 8, kItemPad = 12, kItemPadNarrow = 10;
    static constexpr qreal kMark = 20, kGap = 8, kMarkFont = 11, kName = 13, kNameNarrow = 14, kSummary = 11.5;

    explicit ConnectStepper(ConnectPage& page, QWidget* parent = nullptr);
    // Reads the page state again.
    void refresh();
    // Whether only the current step shows its name.
    bool compact() const { return compact_; }
    ShellButton* item(ConnectStep s) const { return items_[position(s)]; }
    // The least width is the compact form's, whichever form shows now: a
    // least width of the named form would hold a narrowed window wide and
    // the stepper would never learn that the names no longer fit.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    // Whether the four items fit `width` with their names.
    bool fitsNamed(qreal width) const;

    ConnectPage& page_;
    QList<ShellButton*> items_;
    bool compact_ = false;
};

}  // namespace tavlen
