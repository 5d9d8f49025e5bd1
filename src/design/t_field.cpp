/*
 * Wraps a frameless QLineEdit in a widget that paints the box and border itself. The editor takes
 * the keyboard focus and holds the text; its signals are passed on as a callback first and a Qt
 * signal second. An event filter on the editor turns its focus changes into a fade, and the fade's
 * value sets the border colour at the next paint. A theme change runs `restyle`, which sets
 * palette and font again.
 */
#include "design/t_field.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/field_box.h"
#include "design/t.h"
#include "design/theme.h"

namespace tavlen {

namespace {
// The margin a line editor keeps between its edge and its text.
constexpr qreal kEditorMargin = 2;
}  // namespace

TField::TField(const QString& placeholder, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), focus_(this, 0) {
    edit_->setFrame(false);
    edit_->setPlaceholderText(placeholder);
    // A field without a label of its own is read out by what it asks for.
    edit_->setAccessibleName(placeholder);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit_->setAutoFillBackground(false);
    edit_->installEventFilter(this);
    setFocusProxy(edit_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(kHeight));
    setCursor(Qt::IBeamCursor);
    // QLineEdit sends textEdited for the user's edits but not for setText, so a value handed in by
    // the caller is not reported back to it.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (change_) change_(t);
        Q_EMIT textEdited(t);
    });
    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        if (submit_) submit_();
        Q_EMIT submitted();
    });
    connect(&Theme::instance(), &Theme::changed, this, &TField::restyle);
    restyle();
}

void TField::restyle() {
    FieldBox::paletteForEditor(edit_);
    edit_->setFont(mono_ ? Font::mono(kMonoFont) : Font::inter(kFont));
    update();
}

void TField::setPlaceholder(const QString& p) {
    // The widget's own name records whether one was set explicitly; only without one does the new
    // placeholder become the editor's name.
    if (QWidget::accessibleName().isEmpty()) edit_->setAccessibleName(p);
    edit_->setPlaceholderText(p);
}
void TField::setAccessibleName(const QString& name) {
    QWidget::setAccessibleName(name);
    edit_->setAccessibleName(name.isEmpty() ? edit_->placeholderText() : name);
}
void TField::setText(const QString& t) {
    // QLineEdit::setText moves the cursor to the end and clears the undo history, so handing back
    // the text just typed must not reach it.
    if (edit_->text() != t) edit_->setText(t);
}
QString TField::text() const {
    return edit_->text();
}
void TField::setMono(bool on) {
    mono_ = on;
    restyle();
}
void TField::setSecure(bool on) {
    edit_->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

QColor TField::borderColor() const {
    return mix(T::line(), T::fg(), focus_.value());
}

int TField::placeholderWidth() const {
    const qreal text = QFontMetricsF(edit_->font()).horizontalAdvance(edit_->placeholderText());
    // Room for the text, the box's padding and the editor's margin on both sides: a text 100 wide
    // gives 100 + 2 * (14 + 2) = 132, and one pixel more makes 133.
    return int(std::ceil(text + 2 * (kPadX + kEditorMargin))) + 1;
}

QSize TField::sizeHint() const {
    return QSize(240, int(kHeight));
}
QSize TField::minimumSizeHint() const {
    return QSize(int(2 * kPadX + 20), int(kHeight));
}

void TField::resizeEvent(QResizeEvent*) {
    const int eh = edit_->sizeHint().height();
    edit_->setGeometry(int(kPadX), (height() - eh) / 2, qMax(0, width() - int(2 * kPadX)), eh);
}

void TField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    FieldBox::paint(p, QRectF(rect()), kRadius, borderColor());
    // The editor draws its own placeholder; the log hears of it here, in the
    // editor's text room (its rectangle less Qt's margin of 2 on each side).
    if (PaintLog::on() && edit_->text().isEmpty() && !edit_->placeholderText().isEmpty())
        DrawnText::note(edit_, QRectF(edit_->rect()).adjusted(kEditorMargin, 0, -kEditorMargin, 0), Qt::AlignLeft,
                        edit_->placeholderText(), edit_->font(), TextFit::whole);
}

bool TField::eventFilter(QObject* o, QEvent* e) {
    if (o == edit_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
        focused_ = e->type() == QEvent::FocusIn;
        focus_.to(focused_ ? 1 : 0, kFocusDuration, Curve::easeOut());
    }
    // The focus event is only watched, not consumed, so the editor still handles it.
    return QWidget::eventFilter(o, e);
}

// Reached by clicks on the padding around the editor, which should start typing as well.
void TField::mousePressEvent(QMouseEvent*) {
    edit_->setFocus(Qt::MouseFocusReason);
}

}  // namespace tavlen
