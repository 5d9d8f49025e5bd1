/*
 * Shows the current answer mode as a painted chip and builds the menu that changes it. The chip
 * keeps no copy of the mode: painting, measuring and the menu each read it from the store. A menu
 * row only writes the new mode to the store, and the chip catches up when modeChanged runs sync.
 * Width is worked out in widthWith and used up again in paintFace, so the two must change
 * together.
 */
#include "chat/mode_chip.h"

#include <QFontMetricsF>
#include <cmath>
#include <QPainter>
#include <QVBoxLayout>

#include "design/composer_paint.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/reveal.h"
#include "design/t.h"
#include "design/menu_button.h"
#include "design/menu_row.h"
#include "state/store.h"

namespace tavlen {

ModeChip::Look ModeChip::look(ChatMode mode) {
    switch (mode) {
        case ChatMode::quick:
            return {QStringLiteral("Быстрый ответ"), QStringLiteral("Коротко и быстро, минимум шагов"), Ph::lightning};
        case ChatMode::balanced:
            return {QStringLiteral("Баланс"), QStringLiteral("Обычный режим работы"), Ph::scales};
        case ChatMode::deep:
            return {QStringLiteral("Глубокое мышление"), QStringLiteral("Планирует и проверяет перед ответом"),
                    Ph::brain};
        case ChatMode::research:
            return {QStringLiteral("Исследование"), QStringLiteral("Изучает подробно, в конце отчёт"), Ph::flask};
    }
    // Reached only by a value outside the listed modes; balanced returns from its own case, so
    // this calls itself just once.
    return look(ChatMode::balanced);
}

ModeChip::ModeChip(Store& store, Menus& menus, bool quiet, QWidget* parent)
    : QWidget(parent), store_(store), quiet_(quiet) {
    button_ = new MenuButton(
        menus, MenuSide::above, false, false, kMenuMinWidth,
        [this](QPainter& p, const QRectF& r, const MenuButton::Face& face) { paintFace(p, r, face.hover, face.open); },
        [this](Menus& m) { return items(m); }, this);
    connect(&store_, &Store::modeChanged, this, &ModeChip::sync);
    // No signal announces the mode already in force, so the first names and size are set here,
    // once button_ exists.
    sync();
}

void ModeChip::sync() {
    button_->setToolTip(QStringLiteral("Режим: ") + look(store_.mode()).label);
    button_->setAccessibleName(button_->toolTip());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Labels differ in length from mode to mode, so the layout has to ask sizeHint again.
    updateGeometry();
    button_->update();
}

bool ModeChip::event(QEvent* e) {
    // A control built before it was placed in the window learns its width when shown.
    if (e->type() == Breakpoints::changeEvent() || e->type() == QEvent::Show) sync();
    return QWidget::event(e);
}

QSize ModeChip::sizeHint() const {
    if (ComposerPaint::narrow(this)) return QSize(int(kNarrowSide), int(kNarrowSide));
    return QSize(widthWith(label_), int(kWideHeight));
}

int ModeChip::widthWith(bool label) const {
    if (ComposerPaint::narrow(this)) return int(kNarrowSide);
    // Without the label this is 2 * 10 + 14 + 6 + 12 = 52. A label 80.3 wide adds 86.3 with its
    // gap, and 138.3 is rounded up to 139 so that the text keeps its full room.
    qreal w = 2 * kWidePad + kWideIcon + kGap + kCaret;
    if (label) w += labelWidth_.of(Font::inter(kText), look(store_.mode()).label) + kGap;
    return int(std::ceil(w));
}

void ModeChip::setLabelShown(bool on) {
    if (label_ == on) return;
    label_ = on;
    updateGeometry();
    button_->update();
}

void ModeChip::resizeEvent(QResizeEvent*) {
    // No layout manages the button, so it is stretched over the chip by hand at each resize.
    button_->setGeometry(rect());
    button_->setLabelSize(size());
}

void ModeChip::paintFace(QPainter& p, const QRectF& r, qreal hover, bool open) const {
    const bool narrow = ComposerPaint::narrow(this);
    const qreal h = narrow ? kNarrowSide : kWideHeight;
    // The face keeps its fixed height and is centred in whatever it is given: in a wide window, a
    // 44 high rect puts the 32 high face 6 below the top.
    const QRectF face(r.left(), r.center().y() - h / 2, r.width(), h);
    ComposerPaint::liquid(p, face, kRadius, false, quiet_, hover);
    const Look l = look(store_.mode());
    if (narrow) {
        Icon::paint(
            p,
            QRectF(face.center().x() - kNarrowIcon / 2, face.center().y() - kNarrowIcon / 2, kNarrowIcon, kNarrowIcon),
            l.icon, PhWeight::regular, T::muted());
        return;
    }
    qreal x = face.left() + kWidePad;
    Icon::paint(p, QRectF(x, face.center().y() - kWideIcon / 2, kWideIcon, kWideIcon), l.icon, PhWeight::regular,
                T::muted());
    x += kWideIcon + kGap;
    if (label_) {
        const QFont font = Font::inter(kText);
        const qreal tw = labelWidth_.of(font, l.label);
        p.setFont(font);
        p.setPen(T::fg());
        DrawnText::line(p, QRectF(x, face.top(), tw + 1, face.height()), Qt::AlignLeft | Qt::AlignVCenter, l.label);
        x += tw + kGap;
    }
    const QRectF caret(x, face.center().y() - kCaret / 2, kCaret, kCaret);
    p.save();
    if (open) {
        // The caret points up while the menu is open.
        p.translate(caret.center());
        // Shifting to the caret's centre and back makes it turn in place; otherwise it would swing
        // around the painter's origin.
        p.rotate(180);
        p.translate(-caret.center());
    }
    Icon::paint(p, caret, Ph::caretDown, PhWeight::regular, T::muted());
    p.restore();
}

QWidget* ModeChip::items(Menus& menus) {
    auto* box = new QWidget;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // The row callbacks capture the store itself and not this chip, and take the mode by value
    // because the loop variable changes.
    Store& store = store_;
    int i = 0;
    for (ChatMode mode : ChatModes::all()) {
        const Look l = look(mode);
        MenuRow::Options o;
        o.icon = l.icon;
        o.subtitle = l.description;
        o.checked = mode == store.mode();
        o.selected = o.checked;
        auto* row = new MenuRow(menus, l.label, o, [&store, mode] { store.setMode(mode); });
        lay->addWidget(row);
        Reveal::apply(row, i++);
    }
    return box;
}

}  // namespace tavlen
