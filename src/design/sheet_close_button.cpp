/*
 * Draws a sheet's close control at a fixed size, leaving clicks, keys and press state to the base
 * class.
 */
#include "design/sheet_close_button.h"

#include <QPainter>

#include "design/icon.h"
#include "design/t.h"

namespace tavlen {

SheetCloseButton::SheetCloseButton(std::function<void()> action, QWidget* parent)
    : ShellButton(kPressScale, 0, parent) {
    setAccessibleName(QStringLiteral("Закрыть"));
    setAction(std::move(action));
    setFixedSize(sizeHint());
}

QSize SheetCloseButton::sizeHint() const {
    return QSizeF(kSide, kSide).toSize();
}

void SheetCloseButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Has to come before the glyph, since the scale affects only what is painted after it.
    applyPress(p);
    const QRectF r(0, 0, kSide, kSide);
    // Centre 16 less half the glyph, 8, spans 8 to 24.
    Icon::paint(p, QRectF(r.center().x() - kGlyph / 2, r.center().y() - kGlyph / 2, kGlyph, kGlyph), Ph::x,
                PhWeight::regular, T::muted());
}

}  // namespace tavlen
