#pragma once
#include "design/ph.h"
#include "design/t.h"
#include "design/shell_button.h"

namespace tavlen {

// A square icon-only button with a hover wash and a tooltip.
class IconButton : public ShellButton {
    Q_OBJECT
public:
    IconButton(Ph icon, qreal size, qreal glyph, PhWeight weight, Color tint, const QString& label,
               std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Ph icon_;
    qreal size_, glyph_;
    PhWeight weight_;
    Color tint_;
};

}  // namespace tavlen
