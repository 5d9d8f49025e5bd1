#pragma once
#include <QLayout>
#include <QList>

namespace tavlen {

// Columns whose widths follow fixed weights: after the gaps, each column gets
// weight ÷ total of the rest. A missing weight counts 1, extra weights are
// ignored; gaps wider than the row leave every column 0 wide. Every column
// starts at the top and the row is as tall as its tallest column.
class WeightRow : public QLayout {
public:
    WeightRow(QList<qreal> weights, qreal spacing, QWidget* parent = nullptr);
    ~WeightRow() override;

    // The width of each of `n` columns in a row `width` wide.
    QList<qreal> widths(qreal width, int n) const;
    // Width used when the row is measured without a width of its own.
    static constexpr qreal kOpenWidth = 800;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& r) override;

private:
    QList<qreal> weights_;
    qreal spacing_;
    QList<QLayoutItem*> items_;
};

}  // namespace tavlen
