#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>

#include "design/a11y.h"
#include "design/anim.h"

namespace tavlen {

// Presents one modal sheet over the window: the window dims, the sheet's
// card stands centred, and a click on the dimmed area or Escape dismisses it.
// The layer builds the sheet afresh each time it opens and drops it after
// its fade when it closes.
class SheetLayer : public QWidget, public ReaderText {
    Q_OBJECT
public:
    using Build = std::function<QWidget*(QWidget* parent)>;
    // The corners of every sheet's card, which the layer's shadow follows.
    static constexpr qreal kCardRadius = 18;
    // `dismiss` is what the user's dismissal does (clear the store's flag).
    SheetLayer(Build build, std::function<void()> dismiss, QSize minimum, QSize ideal, QWidget* parent);

    // What the user's dismissal (backdrop, Escape) does from now on.
    void setDismiss(std::function<void()> dismiss) { dismiss_ = std::move(dismiss); }
    void setOpen(bool open);
    bool isOpen() const { return open_; }
    // The control the focus goes back to when the sheet closes; a window
    // built again under an open sheet names the same control in it.
    QWidget* opener() const { return before_; }
    void setOpener(QWidget* w);
    QWidget* sheet() const { return sheet_; }
    // Places the sheet again, for one whose content changed its height.
    void refit() { place(); }
    // Paints a sheet's card over the whole of the sheet, for the sheet's own
    // paintEvent; its content lies on top.
    static void paintCard(QWidget* sheet);
    // The dialog's name: the sheet's own name, else its first heading as it
    // reads now (a sheet whose title follows its step is named by the step).
    QString readerText() const override;

Q_SIGNALS:
    // A closing sheet has finished its fade and is gone.
    void faded();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    // Tab stays inside the open sheet.
    bool focusNextPrevChild(bool next) override;

private:
    void place();
    void nameAfterSheet();

    Build build_;
    std::function<void()> dismiss_;
    QSize minimum_, ideal_;
    QPointer<QWidget> sheet_;
    // Where the focus was before the sheet opened; it goes back there.
    QPointer<QWidget> before_;
    // Its place in a list, for when the list was rebuilt while the sheet
    // was open (the sheet switched or renamed what the control shows).
    QString beforeKey_;
    bool open_ = false;
    Anim shown_{this, 0};
};

}  // namespace tavlen
