#pragma once
#include <QList>
#include <QWidget>

namespace tavlen {

// A page's row of pills: in a window narrower than 640 one line that scrolls
// sideways (no scroll bar, 1 pixel kept at each end), from 640 on a wrapping
// row whose lines start at the leading edge. Pills keep their own widths and
// stand 6 pixels apart in both directions.
class PillRow : public QWidget {
public:
    static constexpr qreal kSpacing = 6, kEndInset = 1;

    explicit PillRow(QWidget* parent = nullptr);
    void addWidget(QWidget* w);
    // Whether the row scrolls (narrow window) rather than wraps.
    bool scrolls() const;
    qreal scrollOffset() const { return offset_; }
    void setScrollOffset(qreal x);
    qreal scrollRange() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return !scrolls(); }
    int heightForWidth(int w) const override;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    qreal place(qreal width, bool apply) const;
    qreal rowWidth() const;

    QList<QWidget*> pills_;
    qreal offset_ = 0;
};

}  // namespace tavlen
