#pragma once
#include <QList>
#include <QWidget>

namespace tavlen {

// Columns side by side with fixed weights (a WeightRow, 14 pixels apart)
// when `wide`, otherwise the same children stacked 14 pixels apart, each
// centred. Which one a page wants is the page's decision.
class Cols : public QWidget {
public:
    static constexpr qreal kSpacing = 14;

    Cols(bool wide, QList<qreal> weights, QWidget* parent = nullptr);
    void addWidget(QWidget* w);
    void setWide(bool on);
    bool wide() const { return wide_; }

private:
    void rebuild();
    bool wide_;
    QList<qreal> weights_;
    QList<QWidget*> children_;
};

}  // namespace tavlen
