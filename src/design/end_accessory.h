#pragma once
#include <QWidget>
#include <functional>

namespace tavlen {

// A leading block (a title, a column of texts) and, at its far end, an
// accessory (a button): side by side where the lead gets the width it asks
// for beside the accessory, else the accessory goes below the lead, at its
// start. Neither is ever cut, and its least width is that of the stacked
// form, so a narrow card never pushes its page wider than the window. The
// lead's height follows its width; a hidden or absent accessory takes no
// room.
class EndAccessory : public QWidget {
public:
    // `besideWidth` is the width the lead needs to stand beside the
    // accessory; `gap` lies between them side by side, `below` when stacked.
    EndAccessory(QWidget* lead, QWidget* accessory, std::function<qreal()> besideWidth, qreal gap, qreal below,
                 QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    bool shownAccessory() const;
    bool oneRow(int w) const;
    int leadWidth(int w) const;
    void place();

    QWidget* lead_;
    QWidget* accessory_;
    std::function<qreal()> besideWidth_;
    qreal gap_, below_;
};

}  // namespace tavlen
