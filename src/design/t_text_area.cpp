/*
 * Paints a padded box around a frameless QTextEdit and reports the height its text needs at a
 * given width. An edit renews the line gap, asks the layout for a new height and then reports the
 * text to the callback and the signal. The layout asks heightForWidth, and resizeEvent lays the
 * document out at the width granted. Font and palette go through restyle, which runs at
 * construction, on a theme change and when the mono face is switched.
 */
#include "design/t_text_area.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <cmath>

#include "design/fonts.h"
#include "design/field_box.h"
#include "design/t.h"
#include "design/theme.h"

namespace tavlen {

TTextArea::TTextArea(const QString& placeholder, qreal minHeight, QWidget* parent)
    : QWidget(parent), edit_(new QTextEdit(this)), minHeight_(minHeight) {
    edit_->setAcceptRichText(false);
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setLineWrapMode(QTextEdit::WidgetWidth);
    edit_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit_->setPlaceholderText(placeholder);
    // The placeholder says what goes in; a screen reader reads it as the name
    // unless the owner gives a better one.
    edit_->setAccessibleName(placeholder);
    edit_->setTabChangesFocus(true);
    edit_->document()->setDocumentMargin(0);
    edit_->viewport()->setAutoFillBackground(false);
    edit_->setAutoFillBackground(false);
    edit_->installEventFilter(this);
    setFocusProxy(edit_);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setCursor(Qt::IBeamCursor);
    connect(edit_, &QTextEdit::textChanged, this, [this] {
        if (applying_) return;
        applyLineGap();
        updateGeometry();
        const QString t = text();
        if (change_) change_(t);
        Q_EMIT textEdited(t);
    });
    connect(&Theme::instance(), &Theme::changed, this, &TTextArea::restyle);
    restyle();
}

void TTextArea::restyle() {
    FieldBox::paletteForEditor(edit_);
    const QFont f = mono_ ? Font::mono(kMonoFont) : Font::inter(kFont);
    edit_->setFont(f);
    edit_->document()->setDefaultFont(f);
    applyLineGap();
    updateGeometry();
    update();
}

// Every paragraph gets the extra line gap; new paragraphs typed later too.
void TTextArea::applyLineGap() {
    // Merging a block format makes the editor emit textChanged again; while this flag is set the
    // handler returns at once, so it neither recurses nor reports a format change as an edit.
    applying_ = true;
    QTextCursor c(edit_->document());
    QTextBlockFormat fmt;
    fmt.setLineHeight(kLineGap, QTextBlockFormat::LineDistanceHeight);
    c.select(QTextCursor::Document);
    c.mergeBlockFormat(fmt);
    applying_ = false;
}

void TTextArea::setPlaceholder(const QString& p) {
    // The accessible name follows the placeholder only while the two are equal, so a name set by
    // the owner stays. The comparison has to come before the placeholder changes.
    if (edit_->accessibleName() == edit_->placeholderText()) edit_->setAccessibleName(p);
    edit_->setPlaceholderText(p);
}
void TTextArea::setText(const QString& t) {
    // Equal text stops here, because setPlainText would reset the cursor and the undo history.
    // Different text reaches change_ and textEdited just as typing does.
    if (text() == t) return;
    edit_->setPlainText(t);
}
QString TTextArea::text() const {
    return edit_->toPlainText();
}
void TTextArea::setMono(bool on) {
    mono_ = on;
    restyle();
}
void TTextArea::setMinHeight(qreal h) {
    minHeight_ = h;
    updateGeometry();
}

QColor TTextArea::borderColor() const {
    return focused_ ? T::fg() : T::line();
}

qreal TTextArea::textHeightAt(qreal textWidth) const {
    QTextDocument* doc = edit_->document();
    qreal h;
    // A document already laid out at this width, within half a pixel, gives its height directly.
    // For another width a clone is wrapped instead, so that a size query never rewraps the live
    // editor.
    if (std::abs(doc->textWidth() - textWidth) < 0.5) {
        h = doc->size().height();
    } else {
        std::unique_ptr<QTextDocument> copy(doc->clone());
        copy->setDocumentMargin(0);
        copy->setDefaultFont(doc->defaultFont());
        copy->setTextWidth(textWidth);
        h = copy->size().height();
    }
    const qreal one = QFontMetricsF(edit_->font()).height();
    return qMax(h, one);
}

// With w = 240 the text gets 240 - 28 = 212 pixels; a text 17 high then needs 17 + 22 = 39, or
// minHeight_ if that is larger.
int TTextArea::heightForWidth(int w) const {
    const qreal h = textHeightAt(qMax<qreal>(1, w - 2 * kPadX)) + 2 * kPadY;
    return int(std::ceil(qMax(minHeight_, h)));
}

QSize TTextArea::sizeHint() const {
    const int w = qMax(240, width());
    return QSize(w, heightForWidth(w));
}
QSize TTextArea::minimumSizeHint() const {
    return QSize(int(2 * kPadX + 20), int(std::ceil(minHeight_)));
}

void TTextArea::resizeEvent(QResizeEvent*) {
    const qreal tw = qMax<qreal>(1, width() - 2 * kPadX);
    edit_->document()->setTextWidth(tw);
    const int th = int(std::ceil(textHeightAt(tw)));
    // The editor sits at the top left of the box; it scrolls by nothing.
    edit_->setGeometry(int(kPadX), int(kPadY), int(tw), qMax(th, height() - int(2 * kPadY)));
    // A height that does not match the new width makes the layout ask again.
    if (heightForWidth(width()) != height()) updateGeometry();
}

void TTextArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    FieldBox::paint(p, QRectF(rect()), kRadius, borderColor());
}

bool TTextArea::eventFilter(QObject* o, QEvent* e) {
    // Focus lands on the editor, not on this widget, so the border state is taken from the
    // editor's events, which still go on to it.
    if (o == edit_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
        focused_ = e->type() == QEvent::FocusIn;
        update();
    }
    return QWidget::eventFilter(o, e);
}

// A click on the padding misses the editor and arrives here.
void TTextArea::mousePressEvent(QMouseEvent*) {
    edit_->setFocus(Qt::MouseFocusReason);
}

}  // namespace tavlen
