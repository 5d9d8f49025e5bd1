#include "chat/starter_chip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <limits>

#include "design/composer_paint.h"
#include "design/card_shadow.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"
#include "design/text_block.h"
#include "design/theme.h"

namespace tavlen {

StarterChip::StarterChip(const Starter& starter, std::function<void()> action, QWidget* parent)
    : ShellButton(0.97, 0, parent), starter_(starter) {
    setAction(std::move(action));
    setAccessibleName(starter_.id);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qreal StarterChip::faceHeight() const {
    return ComposerPaint::narrow(this) ? kNarrowHeight : kWideHeight;
}

QSize StarterChip::sizeHint() const {
    const bool narrow = ComposerPaint::narrow(this);
    const QFontMetricsF fm(Font::inter(narrow ? kNarrowText : kWideText));
    const qreal w = (narrow ? kNarrowLeft + kNarrowRight : kWideLeft + kWideRight) + fm.horizontalAdvance(starter_.id) +
                    kGap + kIcon;
    return QSize(int(std::ceil(w)), int(faceHeight() + kLift));
}

bool StarterChip::event(QEvent* e) {
    if (e->type() == Breakpoints::changeEvent()) {
        updateGeometry();
        update();
    }
    return ShellButton::event(e);
}

void StarterChip::enterEvent(QEnterEvent* e) {
    ShellButton::enterEvent(e);
    lift_.to(1, kHoverSeconds, Curve::standard());
}

void StarterChip::leaveEvent(QEvent* e) {
    ShellButton::leaveEvent(e);
    lift_.to(0, kHoverSeconds, Curve::standard());
}

void StarterChip::paintEvent(QPaintEvent* e) {
    // The glass kept as a picture while it rests, the text drawn on the
    // parts it meets: the field under a chip repaints small parts of it many
    // times a second.
    const bool narrow = ComposerPaint::narrow(this);
    const qreal h = lift_.value();
    const QRectF face(0, kLift - kLift * h, width(), faceHeight());
    const QFont font = Font::inter(narrow ? kNarrowText : kWideText);
    const qreal left = narrow ? kNarrowLeft : kWideLeft;
    // Shaped once and kept.
    const qreal tw = TextBlock::lineWidth(starter_.id, font, std::numeric_limits<qreal>::infinity());
    look_.paint(
        this, e, {qreal(Theme::dark()), qreal(narrow), h, pressNow()},
        [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            applyPress(p);
            if (h > 0.001)
                CardShadow::paint(p, face, face.height() / 2, QColor(0, 0, 0, int(255 * 0.3 * h)), 14, QPointF(0, 10));
            ComposerPaint::liquid(p, face, 10, true, false, h);
            Icon::paint(p, QRectF(face.left() + left + tw + kGap, face.center().y() - kIcon / 2, kIcon, kIcon),
                        starter_.icon, PhWeight::regular, T::muted());
        },
        QRectF(rect()),
        [&](QPainter& p, const QRectF&) {
            p.setRenderHint(QPainter::Antialiasing);
            applyPress(p);
            TextBlock::paint(p, QRectF(face.left() + left, face.top(), tw + 1, face.height()), starter_.id, font,
                             T::fg(), 0, Qt::AlignLeft | Qt::AlignVCenter, true);
        });
}

}  // namespace tavlen
