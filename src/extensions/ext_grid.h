#pragma once
#include <QList>
#include <QWidget>

namespace tavlen {

// The responsive grid of extension cards: one column below a window width
// of 640, two below 1280, three from there on; columns share the width 12
// apart, rows stand 12 apart, each card at the top of its cell filling the
// column. The grid keeps itself as tall as its rows at its width.
class ExtGrid : public QWidget {
public:
    static constexpr qreal kGap = 12, kTwo = 640, kThree = 1280;

    explicit ExtGrid(QWidget* parent = nullptr);
    void addWidget(QWidget* w);
    const QList<QWidget*>& cells() const { return cells_; }
    static int columns(qreal windowWidth);
    int columns() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    qreal place(qreal width, bool apply) const;
    QList<QWidget*> cells_;
};

}  // namespace tavlen
