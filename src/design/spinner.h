#pragma once
#include <QWidget>

#include "design/anim.h"

namespace tavlen {

// A small busy indicator in T.muted at the leading edge of a full-width row,
// 8 pixels above and below. It turns while it is shown.
class Spinner : public QWidget {
public:
    static constexpr qreal kPadY = 8;

    explicit Spinner(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRectF disc() const;
    FrameTicker ticker_;
};

}  // namespace tavlen
