#pragma once
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tavlen {

// Holds the place of a drawn box in a layout at the box's own size, while
// the widget that draws it, a sibling, is laid over the place grown by
// `outset` so that its shadow has room beyond the box. Widgets added to the
// layout after the slot draw over that shadow.
class ComposerSlot : public QWidget {
    Q_OBJECT
public:
    using Height = std::function<int(int width)>;
    ComposerSlot(QWidget* item, QMargins outset, Height height, QWidget* parent);

    QWidget* item() const { return item_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void place();
    QPointer<QWidget> item_;
    QMargins outset_;
    Height height_;
};

}  // namespace tavlen
