#pragma once
#include <QWidget>

#include "design/anim.h"

namespace tavlen {

// The small turning indicator that stands in for a control while its request runs.
class SmallSpinner : public QWidget {
public:
    explicit SmallSpinner(qreal side = 18, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal side_;
    FrameTicker ticker_;
};

}  // namespace tavlen
