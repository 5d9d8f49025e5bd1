/*
 * Draws the paperclip button and runs the importing callback it was given when clicked. The
 * store's running state both disables the button and dims it, while the breakpoint picks its side
 * and icon size; sizeHint and paintEvent make the same narrow or wide choice, so they have to
 * change together.
 */
#include "chat/clip_button.h"

#include <QPainter>

#include "design/composer_paint.h"
#include "design/icon.h"
#include "design/t.h"
#include "state/store.h"

namespace tavlen {

ClipButton::ClipButton(Store& store, bool quiet, std::function<void()> importing, QWidget* parent)
    : ShellButton(kPressScale, kHoverSeconds, parent), store_(store), quiet_(quiet), importing_(std::move(importing)) {
    // Its face keeps its side however short the toolbar is.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Прикрепить фото, PDF или файлы"));
    setAccessibleName(QStringLiteral("Прикрепить"));
    setAction([this] {
        // The state is read again at the click, and an empty callback is skipped, since calling
        // one would throw.
        if (!store_.running() && importing_) importing_();
    });
    connect(&store_, &Store::runningChanged, this, [this] {
        setEnabled(!store_.running());
        update();
    });
    // The signal reports only later changes, so a button made while an answer runs needs its state
    // set here.
    setEnabled(!store_.running());
}

QSize ClipButton::sizeHint() const {
    const int s = int(ComposerPaint::narrow(this) ? kNarrowSide : kWideSide);
    return {s, s};
}

bool ClipButton::event(QEvent* e) {
    if (e->type() == Breakpoints::changeEvent()) {
        // The size hint depends on the breakpoint, so the layout has to ask for it again.
        updateGeometry();
        update();
    }
    return ShellButton::event(e);
}

void ClipButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (store_.running()) p.setOpacity(kRunningOpacity);
    applyPress(p);
    const bool narrow = ComposerPaint::narrow(this);
    const qreal side = narrow ? kNarrowSide : kWideSide;
    // The face keeps its own side, centred in whatever size the widget has. In the wide form the
    // 16 icon sits 8 in from each edge of the 32 face; in the narrow form the 18 icon sits 11 in
    // from the edges of 40.
    const QRectF face((width() - side) / 2, (height() - side) / 2, side, side);
    ComposerPaint::liquid(p, face, kRadius, false, quiet_, hover());
    const qreal icon = narrow ? kNarrowIcon : kWideIcon;
    const QRectF r(face.center().x() - icon / 2, face.center().y() - icon / 2, icon, icon);
    Icon::paint(p, r, Ph::paperclip, PhWeight::regular, mix(T::muted(), T::fg(), hover()));
}

}  // namespace tavlen
