/*
 * Draws a diff block and adds sideways scrolling, row selection and copying around it. The static
 * half keeps no state: block cuts and measures the lines, height and maxScroll derive sizes from
 * that result, and paint draws it at a given scroll and selection. The widget half holds one block
 * with its scroll and selected rows, and passes them to paint. Row numbers index the shown lines,
 * so setKept resets scroll and selection whenever it replaces the block.
 */
#include "agent/diff_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <cmath>

#include "agent/diff_text.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/t.h"
#include "service/translation.h"

namespace tavlen {

namespace {
constexpr qreal kDiffWheelStep = 40;

QColor diffBand(DiffText::Kind k) {
    if (k == DiffText::Kind::added) return T::success(DiffView::kBandOpacity);
    if (k == DiffText::Kind::removed) return T::danger(DiffView::kBandOpacity);
    // An invalid colour, which paint reads as no band.
    return {};
}
}  // namespace

DiffView::Block DiffView::block(const QStringList& kept, int maxLines) {
    Block b;
    // A negative length would make mid return the whole list, so it is raised to zero first. With
    // 250 kept lines and a limit of 200, 200 are shown and 50 hidden.
    const int n = std::max(0, maxLines);
    b.shown = kept.mid(0, n);
    b.hidden = std::max<int>(0, int(kept.size()) - n);
    const QFontMetricsF fm(Font::mono(kFont));
    // Hidden lines are not measured, so a long one past the cut adds no sideways scroll.
    for (const QString& line : b.shown) b.textWidth = std::max(b.textWidth, fm.horizontalAdvance(line));
    return b;
}

qreal DiffView::lineHeight() {
    // Measured each time, never kept: the rows are drawn in the face there is
    // now, and a height taken before the bundled faces were registered would
    // lay every block out to a stand-in's lines for the rest of the process.
    return std::ceil(QFontMetricsF(Font::mono(kFont)).height());
}

qreal DiffView::height(const Block& b) {
    qreal h = 2 * kInsetY + lineHeight() * b.shown.size();
    // Must match the room paint gives the notice: its rounded-up line height with kNoticePad above
    // and below.
    if (b.hidden > 0) h += std::ceil(QFontMetricsF(Font::inter(kNoticeFont)).height()) + 2 * kNoticePad;
    return h;
}

QString DiffView::notice(int hidden) {
    return QStringLiteral("… ещё ") + LN("{n} line|{n} lines", hidden);
}

qreal DiffView::maxScroll(const Block& b, qreal width) {
    // Text 500 wide in a block 400 wide can move 500 + 16 - 400 = 116; text that fits gives 0.
    return std::max<qreal>(0, b.textWidth + 2 * kInsetX - width);
}

void DiffView::paint(QPainter& p, const QRectF& frame, const Block& b, qreal scrollX, const QRectF& clip, int selFrom,
                     int selTo) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(frame, kRadius, kRadius);
    p.fillPath(shape, T::card());
    // Keeps bands and sideways-scrolled text inside the rounded corners.
    p.setClipPath(shape, Qt::IntersectClip);
    const qreal lh = lineHeight();
    const QFont font = Font::mono(kFont);
    p.setFont(font);
    const QColor fg = T::fg(), muted = T::muted();
    const QColor selection = T::link(0.18);
    int first = 0, last = int(b.shown.size());
    if (!clip.isNull()) {
        first = std::clamp(int(std::floor((clip.top() - frame.top() - kInsetY) / lh)), 0, last);
        last = std::clamp(int(std::ceil((clip.bottom() - frame.top() - kInsetY) / lh)) + 1, first, last);
    }
    const qreal ascent = QFontMetricsF(font).ascent();
    for (int i = first; i < last; ++i) {
        const QString& line = b.shown[i];
        const QRectF row(frame.left(), frame.top() + kInsetY + i * lh, frame.width(), lh);
        const DiffText::Kind k = DiffText::kind(line);
        // Bands run the whole width, also behind the short lines.
        if (const QColor band = diffBand(k); band.isValid()) p.fillRect(row, band);
        // Laid over the band, so a selected line still shows whether it was added or removed.
        if (selFrom >= 0 && i >= selFrom && i <= selTo) p.fillRect(row, selection);
        p.setPen(k == DiffText::Kind::hunk ? muted : fg);
        // Diff lines are the repository's own text: drawn, never interpreted.
        DrawnText::at(p,
                      QPointF(row.left() + kInsetX - scrollX, row.top() + (lh - QFontMetricsF(font).height()) / 2 + ascent),
                      line, std::numeric_limits<qreal>::infinity(), TextFit::scrolls);
    }
    if (b.hidden > 0) {
        const QFont nf = Font::inter(kNoticeFont);
        // The notice sits below the shown rows and ignores scrollX, so it stays in place while the
        // lines move.
        const qreal top = frame.top() + kInsetY + b.shown.size() * lh;
        p.setFont(nf);
        p.setPen(muted);
        DrawnText::line(p,
                        QRectF(frame.left() + kNoticePad, top + kNoticePad, frame.width() - 2 * kNoticePad,
                               std::ceil(QFontMetricsF(nf).height())),
                        Qt::AlignLeft | Qt::AlignVCenter, notice(b.hidden));
    }
    p.restore();
}

DiffView::DiffView(QWidget* parent) : QWidget(parent) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    setAccessibleName(QStringLiteral("Изменения файла"));
}

void DiffView::setDiff(const QString& diff, int maxLines) {
    setKept(DiffText::kept(diff), maxLines);
}

void DiffView::setKept(const QStringList& kept, int maxLines) {
    block_ = block(kept, maxLines);
    scroll_ = 0;
    anchor_ = selFrom_ = selTo_ = -1;
    updateGeometry();
    update();
}

QSize DiffView::sizeHint() const {
    return QSize(int(std::ceil(block_.textWidth + 2 * kInsetX)), int(std::ceil(height(block_))));
}

QSize DiffView::minimumSizeHint() const {
    return QSize(0, int(std::ceil(height(block_))));
}

// Lines never wrap, so the height is the same at every width.
int DiffView::heightForWidth(int) const {
    return int(std::ceil(height(block_)));
}

void DiffView::resizeEvent(QResizeEvent*) {
    // A wider block allows less scroll; without this clamp the lines would stay pushed left with
    // empty space after them.
    scroll_ = std::clamp<qreal>(scroll_, 0, maxScroll(block_, width()));
}

void DiffView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    paint(p, QRectF(rect()), block_, scroll_, e->rect(), selFrom_, selTo_);
}

void DiffView::wheelEvent(QWheelEvent* e) {
    qreal dx = e->pixelDelta().x();
    // Pixel deltas win when the device sends them. Otherwise one wheel notch, an angle of 120,
    // moves 40 pixels.
    if (dx == 0) dx = e->angleDelta().x() / 120.0 * kDiffWheelStep;
    if (dx == 0 && (e->modifiers() & Qt::ShiftModifier)) dx = e->angleDelta().y() / 120.0 * kDiffWheelStep;
    const qreal next = std::clamp<qreal>(scroll_ - dx, 0, maxScroll(block_, width()));
    // A plain vertical wheel leaves dx at 0, and a block already at its edge leaves next
    // unchanged.
    if (dx == 0 || next == scroll_) {
        e->ignore();  // the list around it scrolls instead
        return;
    }
    scroll_ = next;
    update();
    e->accept();
}

int DiffView::rowAt(qreal y) const {
    if (block_.shown.isEmpty()) return -1;
    // Points above or below the rows count as the first or last row, so a drag past the edge still
    // selects. Only an empty block gives -1.
    return std::clamp(int(std::floor((y - kInsetY) / lineHeight())), 0, int(block_.shown.size()) - 1);
}

void DiffView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    anchor_ = selFrom_ = selTo_ = rowAt(e->position().y());
    update();
}

void DiffView::mouseMoveEvent(QMouseEvent* e) {
    if (anchor_ < 0 || !(e->buttons() & Qt::LeftButton)) return;
    const int r = rowAt(e->position().y());
    // The anchor stays at the pressed row, and ordering the two ends lets a drag go up as well as
    // down.
    selFrom_ = std::min(anchor_, r);
    selTo_ = std::max(anchor_, r);
    update();
}

QString DiffView::selectedText() const {
    if (selFrom_ < 0) return {};
    // Both ends are included: rows 2 to 4 take 3 lines.
    return block_.shown.mid(selFrom_, selTo_ - selFrom_ + 1).join(u'\n');
}

void DiffView::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::SelectAll)) {
        selFrom_ = 0;
        selTo_ = int(block_.shown.size()) - 1;
        update();
        return;
    }
    if (e->matches(QKeySequence::Copy) && selFrom_ >= 0) {
        QApplication::clipboard()->setText(selectedText());
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace tavlen
