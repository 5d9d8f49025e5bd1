/*
 * Shows text in a read-only view beside a copy button and paints the box behind both. The
 * constructor builds the two children and puts the padding into the document's root frame, then
 * calls restyle(), which runs again on each theme change and fixes the height from the laid-out
 * text. resizeEvent() splits the width between the view and the button's column. A click hands
 * copyText() to the callback, and while the paint log is on the view also reports its lines.
 */
#include "design/a11y.h"
#include "design/code_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextEdit>
#include <QTextFrame>
#include <QWheelEvent>
#include <cmath>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/theme.h"
#include "design/shell_button.h"
#include "service/translation.h"

namespace tavlen {

namespace {

// The copy button: a small capsule with the word "copy", pressed to 97 %,
// on the one button base (Tab, Space and Return, the focus ring, a name).
class CopyButton : public ShellButton {
public:
    explicit CopyButton(QWidget* parent) : ShellButton(PressStyle::kDefaultScale, 0, parent) {
        setText(L("copy"));
        setAccessibleName(text());
        // Comes after setText(), because sizeHint() measures the current text; a later change of
        // the text would not resize the button by itself.
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override {
        // Has to be the font that paintEvent() draws with, or the word would no longer sit between
        // its 12-pixel side paddings.
        const QFontMetricsF fm(Font::inter(CodeBox::kCopyFont));
        return QSize(int(std::ceil(fm.horizontalAdvance(text()) + 2 * CodeBox::kCopyPadX)), int(CodeBox::kCopyHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        applyPress(p, r);
        const qreal rad = r.height() / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(T::bg());
        p.drawRoundedRect(r, rad, rad);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(T::line(), 1));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), rad - 0.5, rad - 0.5);
        p.setFont(Font::inter(CodeBox::kCopyFont));
        p.setPen(T::muted());
        DrawnText::line(p, r, Qt::AlignCenter, text());
    }
    QPainterPath focusRingPath() const override {
        QPainterPath path;
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        return path;
    }
};

// The text region: scrolls sideways only, by a horizontal wheel or by a
// vertical wheel turned into sideways motion; vertical wheels it cannot use
// go on to the page.
class CodeView : public QTextEdit {
public:
    using QTextEdit::QTextEdit;

protected:
    void paintEvent(QPaintEvent* e) override {
        QTextEdit::paintEvent(e);
        if (PaintLog::on()) noteLines();
    }
    // Tells the paint log where each line lies in the view; a line is whole
    // when scrolling sideways can bring all of it into view.
    void noteLines() {
        QWidget* view = viewport();
        const QPointF scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
        // The furthest content position that can be seen: a view 400 wide with a scroll maximum of
        // 150 reaches 550.
        const qreal reach = view->width() + horizontalScrollBar()->maximum();
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
            const QTextLayout* layout = b.layout();
            for (int i = 0; layout && i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const QRectF ink = line.naturalTextRect().translated(layout->position() - scrolled);
                const QString text = b.text().mid(line.textStart(), line.textLength());
                // The ink rectangle is in view coordinates, so the scroll offset is added back
                // before comparing. Half a pixel is allowed for rounding: with a reach of 550, a
                // line ending at 550.4 still counts as reached.
                const bool reached = ink.right() + scrolled.x() <= reach + 0.5;
                PaintLog::text({view, QRectF(0, ink.top(), view->width(), ink.height()), ink, text, text,
                                reached ? TextFit::scrolls : TextFit::whole, !reached});
            }
        }
    }
    void wheelEvent(QWheelEvent* e) override {
        QScrollBar* h = horizontalScrollBar();
        const QPoint d = e->angleDelta();
        // A sideways delta wins; a vertical one counts only while Shift is held, so a plain
        // vertical wheel gives 0.
        const int delta = d.x() != 0 ? d.x() : ((e->modifiers() & Qt::ShiftModifier) ? d.y() : 0);
        // An ignored wheel event travels on to the parent widget. This also covers text that fits
        // its view, where there is nothing to scroll.
        if (delta == 0 || h->maximum() == 0) {
            e->ignore();
            return;
        }
        // One usual wheel notch of 120 moves the text by 60. The scroll bar clamps the value to
        // its range, and the event is accepted even at either end, so the page does not start to
        // move there.
        h->setValue(h->value() - delta / 2);
        e->accept();
    }
};

}  // namespace

CodeBox::CodeBox(const QString& text, std::optional<QString> copy, std::function<void(const QString&)> onCopy,
                 QWidget* parent)
    : QWidget(parent), text_(text), copy_(std::move(copy)), onCopy_(std::move(onCopy)) {
    auto* view = new CodeView(this);
    view_ = view;
    view_->setReadOnly(true);
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    view_->setAcceptRichText(false);
    view_->setLineWrapMode(QTextEdit::NoWrap);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->viewport()->setAutoFillBackground(false);
    view_->setAutoFillBackground(false);
    view_->setFocusPolicy(Qt::ClickFocus);
    view_->setPlainText(text_);
    view_->setCursor(Qt::IBeamCursor);
    view_->setAccessibleName(QStringLiteral("Код"));
    // Must exist before the margins below are set, since buttonColumn() reads its width.
    button_ = new CopyButton(this);
    // The text keeps to the left of the copy button's column, so no line
    // runs under it; padding lives inside the scrolled content, so the
    // longest line still ends 112 pixels from the box's right edge when
    // scrolled to its end.
    QTextDocument* doc = view_->document();
    doc->setDocumentMargin(0);
    QTextFrameFormat ff = doc->rootFrame()->frameFormat();
    ff.setLeftMargin(kPadX);
    // The view already ends where the button's column begins, so only the rest of the 112 pixels
    // becomes margin: a button 50 wide takes a column of 70 and leaves 42. A button wider than 92
    // would make this negative, hence the lower bound of 0.
    ff.setRightMargin(std::max<qreal>(0, kPadX + kPadRightExtra - buttonColumn()));
    ff.setTopMargin(kPadY);
    ff.setBottomMargin(kPadY);
    doc->rootFrame()->setFrameFormat(ff);

    connect(button_, &QAbstractButton::clicked, this, [this] {
        // An empty callback would throw when called, so without one the click does nothing.
        if (onCopy_) onCopy_(copyText());
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Theme::instance(), &Theme::changed, this, &CodeBox::restyle);
    restyle();
}

void CodeBox::setName(const QString& name) {
    setAccessibleName(name);
    view_->setAccessibleName(name);
    button_->setAccessibleName(A11y::inRow(L("copy"), name));
}

// Applies everything that depends on the theme or the font, then sizes the box. The height comes
// last because it is measured from the document with its new font and line distance.
void CodeBox::restyle() {
    QPalette p = Theme::palette();
    // All three groups get the same colours, so the text looks the same when the window is
    // inactive. The transparent base lets the background drawn by paintEvent() show through.
    for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Base, Qt::transparent);
        p.setColor(g, QPalette::Text, T::fg());
    }
    view_->setPalette(p);
    const QFont f = Font::mono(kFont);
    view_->setFont(f);
    view_->document()->setDefaultFont(f);
    QTextCursor c(view_->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat bf;
    bf.setLineHeight(kLineGap, QTextBlockFormat::LineDistanceHeight);
    // Merging changes only the line height and leaves the blocks' other properties alone.
    c.mergeBlockFormat(bf);
    // The box is at least tall enough for the button and its margins: content lower than 28 + 2 *
    // 10 = 48 gives 12 + 48 = 60. Rounding up keeps the last line from being cut.
    setFixedHeight(int(std::ceil(kTopSpace + qMax(contentHeight(), kCopyHeight + 2 * kCopyMargin))));
    update();
}

qreal CodeBox::contentHeight() const {
    QTextDocument* doc = view_->document();
    doc->setTextWidth(-1);  // natural size: nothing wraps
    return doc->size().height();
}

QSize CodeBox::sizeHint() const {
    // Only the width is a suggestion; the height is the fixed one that restyle() has set.
    return QSize(400, height());
}
QSize CodeBox::minimumSizeHint() const {
    return QSize(int(button_->width() + 2 * kCopyMargin), height());
}

qreal CodeBox::buttonColumn() const {
    return button_->width() + 2 * kCopyMargin;
}

void CodeBox::resizeEvent(QResizeEvent*) {
    // The top 12 pixels stay free as space above the box, and the view stops where the button's
    // column starts. In a box narrower than that column the view shrinks to 0 rather than to a
    // negative width.
    view_->setGeometry(0, int(kTopSpace), std::max(0, width() - int(buttonColumn())), height() - int(kTopSpace));
    button_->move(width() - int(kCopyMargin) - button_->width(), int(kTopSpace + kCopyMargin));
    button_->raise();
}

void CodeBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Starts below the same top space as the children, so the frame and its contents stay in line.
    const QRectF r(0, kTopSpace, width(), height() - kTopSpace);
    p.setPen(Qt::NoPen);
    p.setBrush(T::codeBg());
    p.drawRoundedRect(r, kRadius, kRadius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(T::line(), 1));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
}

}  // namespace tavlen
