/*
 * Arranges a title, an explanation and one control by hand, without a layout object. All geometry
 * comes from place, a pure calculation for a given width: heightForWidth reports its height and
 * resizeEvent applies its rectangles, so what is asked for and what is set agree.
 */
#include "settings/data_row.h"

#include <QPainter>
#include <cmath>

#include "design/fonts.h"
#include "design/t.h"
#include "design/text_block.h"

namespace tavlen {

DataRow::DataRow(const QString& title, const QString& text, QWidget* control, QWidget* parent)
    : QWidget(parent), control_(control) {
    title_ = new TextBlock(title, Font::inter(kTitleFont, QFont::Medium), T::fg, this);
    text_ = new TextBlock(text, Font::inter(kTextFont), T::muted, this);
    text_->setLineSpacing(kTextLineGap);
    // The row becomes the control's parent, so Qt deletes the control along with the row.
    control_->setParent(this);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void DataRow::setText(const QString& text) {
    text_->setText(text);
    updateGeometry();
    // A new text can leave the row's size as it was, and then Qt sends no resize event; the
    // children are placed here directly. The handler doesn't read its event, so null will do.
    resizeEvent(nullptr);
    update();
}

QString DataRow::text() const {
    return text_->text();
}

DataRow::Placement DataRow::place(int width) const {
    Placement p;
    const qreal inner = std::max<qreal>(0, width - 2 * kPadX);
    const QSize c = control_->sizeHint();
    // The wider of the two texts, each unwrapped, decides whether the control fits beside them. At
    // width 600 the inner width is 568: texts of 400 and a control of 120 need 400 + 12 + 120 =
    // 532 and share the line; texts of 450 need 582, so the control goes below.
    const qreal natural = std::max(TextBlock::naturalWidth(title_->text(), title_->textFont()),
                                   TextBlock::naturalWidth(text_->text(), text_->textFont()));
    // Beside when the texts at their natural width and the control fit in one line.
    const bool beside = std::ceil(natural) + kGap + c.width() <= inner;
    // Beside, the column is only as wide as its texts, so the control follows them at the gap and
    // not at the right edge.
    const qreal textW = beside ? std::ceil(natural) : inner;
    const int titleH = int(std::ceil(TextBlock::measure(title_->text(), title_->textFont(), textW, 0)));
    const int textH = int(std::ceil(TextBlock::measure(text_->text(), text_->textFont(), textW, kTextLineGap)));
    const int block = titleH + int(kTextGap) + textH;
    const int x = int(kPadX), y = int(kPadY);
    if (beside) {
        // The taller of texts and control sets the line, and the other is centred in it: a block
        // of 40 and a control of 36 put the control 2 pixels lower.
        const int line = std::max(block, c.height());
        const int by = y + (line - block) / 2;
        p.title = QRect(x, by, int(textW), titleH);
        p.text = QRect(x, by + titleH + int(kTextGap), int(textW), textH);
        p.control = QRect(x + int(textW) + int(kGap), y + (line - c.height()) / 2, c.width(), c.height());
        p.height = line + 2 * int(kPadY);
    } else {
        p.title = QRect(x, y, int(inner), titleH);
        p.text = QRect(x, y + titleH + int(kTextGap), int(inner), textH);
        // A control wider than the inner width is cut down to it, so it stays within the padding.
        p.control = QRect(x, y + block + int(kGap), std::min(c.width(), int(inner)), c.height());
        p.height = block + int(kGap) + c.height() + 2 * int(kPadY);
    }
    return p;
}

bool DataRow::controlBeside() const {
    // Below the texts the control starts a gap under their last pixel, so a top above that pixel
    // means the two share the line.
    return place(width()).control.top() < place(width()).text.bottom();
}

int DataRow::heightForWidth(int w) const {
    return place(w).height;
}

QSize DataRow::sizeHint() const {
    const int w = 600;
    return QSize(w, heightForWidth(w));
}

QSize DataRow::minimumSizeHint() const {
    // Leaves 40 pixels for the content, where the texts wrap most and the row is tallest.
    return QSize(int(2 * kPadX + 40), heightForWidth(int(2 * kPadX + 40)));
}

void DataRow::resizeEvent(QResizeEvent*) {
    const Placement p = place(width());
    title_->setGeometry(p.title);
    text_->setGeometry(p.text);
    control_->setGeometry(p.control);
    // The height given may belong to another width or an older text; this asks the parent layout
    // to query heightForWidth again.
    if (height() != p.height) updateGeometry();
}

void DataRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(T::line(), 1));
    p.setBrush(T::bg());
    p.drawRoundedRect(r, kRadius, kRadius);
}

}  // namespace tavlen
