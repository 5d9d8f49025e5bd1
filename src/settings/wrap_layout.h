#pragma once
#include <QLayout>
#include <QList>

namespace tavlen {

// A row that wraps like words in a paragraph: children side by side at the
// leading edge, `spacing` apart, a new line when the next would not fit,
// lines `spacing` apart. A child is placed at its ideal width, or at the
// whole width when it wants more, and then as tall as it needs at that
// width (wrapping text grows instead of being cut). Children of one line
// are centred on it vertically.
class WrapLayout : public QLayout {
public:
    explicit WrapLayout(QWidget* parent = nullptr, qreal spacing = 8);
    ~WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the children out in `width`; returns the height, placing them when `apply`.
    int run(const QRect& bounds, bool apply) const;

    QList<QLayoutItem*> items_;
    qreal spacing_;
};

}  // namespace tavlen
