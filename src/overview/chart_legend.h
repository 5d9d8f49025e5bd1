#pragma once
#include <QList>
#include <QWidget>

#include "design/t.h"

namespace tavlen {

// A wrapping row of legend items, each a small swatch and a name on one
// line; rows wrap when the next item does not fit. Painted in one piece.
class ChartLegend : public QWidget {
public:
    struct Item {
        Color color;
        qreal opacity = 1;
        QString name;
    };
    struct Look {
        qreal spacing = 14;  // between items and between wrapped rows
        qreal gap = 6;       // between swatch and name
        qreal swatch = 10;
        qreal radius = 3;  // 5 gives a circle
        qreal fontSize = 12.5;
        qreal padBottom = 8;
    };

    ChartLegend(QList<Item> items, const Look& look, QWidget* parent = nullptr);
    const QList<Item>& items() const { return items_; }
    // Top-left corner of each item for a row `width` wide.
    QList<QPointF> positions(qreal width) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal itemWidth(const Item& it) const;
    qreal lineHeight() const;

    QList<Item> items_;
    Look look_;
};

}  // namespace tavlen
