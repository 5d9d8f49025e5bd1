#pragma once
#include <QVBoxLayout>
#include <QWidget>

class QPainter;

namespace tavlen {

// A padded card: children stacked at the leading edge, `padding` on every
// side (a padding of exactly 20 gives 22 at top and bottom), T.card with
// 12-pixel corners and a hairline border in T.line.
class BoxCard : public QWidget {
public:
    static constexpr qreal kRadius = 12;

    explicit BoxCard(qreal padding, QWidget* parent = nullptr);
    void addWidget(QWidget* w);
    QVBoxLayout* column() const { return col_; }
    static QMargins marginsFor(qreal padding);
    // The card's fill and border over `r`, for cards that paint their own
    // content; the painter is left with the border's pen and no brush. Other
    // cards of the same look with other corners pass their `radius`.
    static void paintBox(QPainter& p, const QRectF& r, qreal radius = kRadius);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* col_;
};

}  // namespace tavlen
