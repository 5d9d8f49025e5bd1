#pragma once
#include <QWidget>

namespace tavlen {

// The round pass, warning or fail badge: a 20-pixel disc in the state's
// colour at 15 % with a check, "!" or cross on top. `ok` wins over `warn`.
class CheckMark : public QWidget {
public:
    static constexpr qreal kSize = 20, kGlyph = 11, kDiscOpacity = 0.15;

    CheckMark(bool ok, bool warn = false, QWidget* parent = nullptr);
    void set(bool ok, bool warn);
    QColor color() const;
    QSize sizeHint() const override { return QSize(int(kSize), int(kSize)); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool ok_, warn_;
};

}  // namespace tavlen
