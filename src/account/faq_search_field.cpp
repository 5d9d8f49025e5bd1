/*
 * A search box that wraps a frameless line edit, painting the frame and magnifier itself and
 * showing a clear button while there is text. Typing and the clear button report through change_;
 * setText() from code does not. Both paths go through sync(), which updates the button and the
 * editor's width.
 */
#include "account/faq_search_field.h"

#include <QPainter>

#include "design/field_box.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"
#include "design/theme.h"
#include "service/translation.h"

namespace tavlen {

FaqSearchField::FaqSearchField(QWidget* parent) : QWidget(parent), edit_(new QLineEdit(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(kHeight));
    setMaximumWidth(int(kMaxWidth));
    setCursor(Qt::IBeamCursor);
    edit_->setFrame(false);
    edit_->setFont(Font::inter(kFont));
    edit_->setPlaceholderText(L("Search the answers: 402, address, memory…"));
    edit_->setAccessibleName(L("Search the answers: 402, address, memory…"));
    edit_->setAutoFillBackground(false);
    setFocusProxy(edit_);
    clear_ = new IconButton(
        Ph::x, 28, 14, PhWeight::regular, T::muted, L("Clear"),
        [this] {
            setText(QString());
            // textEdited is not emitted for setText(), so clearing has to report the empty query
            // itself.
            if (change_) change_(QString());
            edit_->setFocus();
        },
        this);
    clear_->setAccessibleName(L("Clear"));
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        sync();
        if (change_) change_(t);
    });
    connect(&Theme::instance(), &Theme::changed, this, &FaqSearchField::restyle);
    restyle();
    sync();
}

void FaqSearchField::setText(const QString& t) {
    // Setting equal text again would still move the cursor and drop the undo history.
    if (edit_->text() != t) edit_->setText(t);
    sync();
}

void FaqSearchField::restyle() {
    FieldBox::paletteForEditor(edit_);
    update();
}

void FaqSearchField::sync() {
    clear_->setVisible(!edit_->text().isEmpty());
    // Showing or hiding the button does not resize the field, so the layout is rerun by hand; the
    // handler must therefore never use its event.
    resizeEvent(nullptr);
}

void FaqSearchField::resizeEvent(QResizeEvent*) {
    const QSize cs = clear_->sizeHint();
    const int left = int(kPadX + kIcon + kGap);
    int right = int(kPadX);
    // isVisibleTo() gives the right answer even before the field itself is on screen.
    if (clear_->isVisibleTo(this)) {
        clear_->setGeometry(int(width() - kPadX - cs.width() + 6), (height() - cs.height()) / 2, cs.width(),
                            cs.height());
        // The button sits 6 into the right padding, so the editor gives up 6 less than the
        // button's width.
        right = int(kPadX + cs.width() - 6 + kGap);
    }
    edit_->setGeometry(left, 0, std::max(0, width() - left - right), height());
}

void FaqSearchField::mousePressEvent(QMouseEvent*) {
    edit_->setFocus();
}

void FaqSearchField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(T::line(), 1));
    p.setBrush(T::fg(kFillOpacity));
    p.drawRoundedRect(r, kRadius, kRadius);
    Icon::paint(p, QRectF(kPadX, (height() - kIcon) / 2, kIcon, kIcon), Ph::magnifyingGlass, PhWeight::regular,
                T::muted());
}

}  // namespace tavlen
