/*
 * Draws a capsule around a frameless line edit and hands what the user types to a callback. The
 * inner edit owns the text and the keyboard focus; the widget around it paints the border,
 * background and glyph, and follows the focus by filtering the edit's events. Painting reads the
 * theme colours afresh, while the edit's palette is a copy that restyle() must renew on theme,
 * palette and style changes.
 */
#include "extensions/search_field.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include "design/breakpoints.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"
#include "design/theme.h"
#include "service/translation.h"

namespace tavlen {

SearchField::SearchField(QWidget* parent) : QWidget(parent) {
    edit_ = new QLineEdit(this);
    edit_->setFrame(false);
    edit_->setPlaceholderText(L("Search"));
    edit_->setAccessibleName(L("Search"));
    edit_->setFont(Font::inter(kFont));
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit_->installEventFilter(this);
    // textEdited fires for the user's edits only, so setText() never reaches change_.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (change_) change_(t);
    });
    setFocusProxy(edit_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(int(kHeight));
    connect(&Theme::instance(), &Theme::changed, this, &SearchField::restyle);
    restyle();
}

void SearchField::setText(const QString& t) {
    // QLineEdit::setText moves the cursor to the end and clears the undo history, so equal text is
    // left alone.
    if (edit_->text() != t) edit_->setText(t);
}

QString SearchField::text() const {
    return edit_->text();
}

bool SearchField::wide() const {
    return Breakpoints::of(this).width >= Breakpoints::narrow;
}

QColor SearchField::borderColor() const {
    return focused_ ? T::fg() : T::line();
}

QSize SearchField::sizeHint() const {
    return QSize(int(kWide), int(kHeight));
}

QSize SearchField::minimumSizeHint() const {
    return QSize(int(wide() ? kWide : kNarrowMin), int(kHeight));
}

void SearchField::restyle() {
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, T::fg());
    pal.setColor(QPalette::PlaceholderText, T::muted(0.7));
    edit_->setPalette(pal);
    update();
}

void SearchField::resizeEvent(QResizeEvent*) {
    // x is 12 + 16 + 8 = 36; at a width of 256 the edit gets 256 - 36 - 12 = 208.
    const qreal x = kPadX + kIcon + kGap;
    edit_->setGeometry(int(x), 0, int(width() - x - kPadX), height());
}

bool SearchField::eventFilter(QObject* o, QEvent* e) {
    if (o == edit_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
        focused_ = e->type() == QEvent::FocusIn;
        update();
    }
    return QWidget::eventFilter(o, e);
}

bool SearchField::event(QEvent* e) {
    // restyle() sets the palette of edit_, not of this widget, so it does not set off this branch
    // again.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) restyle();
    // minimumSizeHint() depends on the window's width, so the parent layout has to ask again.
    if (e->type() == Breakpoints::changeEvent()) updateGeometry();
    return QWidget::event(e);
}

void SearchField::mousePressEvent(QMouseEvent*) {
    edit_->setFocus(Qt::MouseFocusReason);
}

void SearchField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-wide pen on pixel centres and keeps it inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath cap;
    cap.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(cap, T::bg());
    p.setPen(QPen(borderColor(), 1));
    p.drawPath(cap);
    Icon::paint(p, QRectF(kPadX, (height() - kIcon) / 2, kIcon, kIcon), Ph::magnifyingGlass, PhWeight::regular,
                T::muted());
}

}  // namespace tavlen
