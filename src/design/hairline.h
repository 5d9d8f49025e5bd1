#pragma once
#include <QWidget>

namespace tavlen {

// A 1-pixel separator across the full width, T.line at 60 %.
class Hairline : public QWidget {
public:
    static constexpr qreal kOpacity = 0.6;
    explicit Hairline(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace tavlen
