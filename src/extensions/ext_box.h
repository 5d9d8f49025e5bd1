#pragma once
#include <QVBoxLayout>
#include <QWidget>

namespace tavlen {

// A padded box of the connector sheet (14 at the sides, 10 above and below,
// 12-pixel corners): outlined in T.line, or tinted with the warning colour.
class ExtBox : public QWidget {
public:
    enum class Look { outline, warning };
    static constexpr qreal kPadX = 14, kPadY = 10, kRadius = 12, kWarningTint = 0.1;

    explicit ExtBox(Look look, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return col_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Look look_;
    QVBoxLayout* col_;
};

}  // namespace tavlen
