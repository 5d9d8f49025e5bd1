/*
 * Turns a page of history items into texts once, in setItems, and then only measures and paints
 * them. The grid's cells_ and the list's blocks_ both run parallel to items_, so one index means
 * the same request in each. The arrangement is chosen in layoutAt, which heightForWidth,
 * paintEvent and readerRowRect all go through; a change to row geometry has to be made in all
 * three. Painting starts at the first row that reaches into the clip and stops past its end.
 */
#include "design/request_table.h"

#include <QAccessible>
#include <algorithm>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "design/breakpoints.h"
#include "design/drawn_text.h"
#include "design/empty_line.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/fmt.h"
#include "service/translation.h"

namespace tavlen {

namespace {

// Stands for a missing duration, and narrowCharge compares the charge's text with it, so changing
// it also changes which charges go without a sign.
const QString kDash = QStringLiteral("—");

QFont bodyFont() {
    return Font::inter(RequestTable::kFont);
}
QFont monoFont() {
    return Font::mono(RequestTable::kMonoFont);
}
QFont headerFont() {
    return Font::inter(RequestTable::kHeaderFont, QFont::Medium);
}

// Leading columns are time and model; the five counts are right-aligned.
bool trailing(int column) {
    return column >= 2;
}

}  // namespace

RequestTable::RequestTable(QWidget* parent) : QWidget(parent) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The list form wraps and the arrangement itself depends on the width, so a layout has to ask
    // for the height at each width.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAccessibleName(L("Request history"));
}

void RequestTable::setItems(QList<HistoryItem> items) {
    items_ = std::move(items);
    // The grid's texts and its columns' natural widths are worked out once
    // per page of rows, not on every frame.
    cells_.clear();
    cells_.reserve(items_.size());
    natural_ = QList<qreal>(7, 0);
    blocks_.clear();
    // Makes the next blockTops call measure the new blocks, even at the width last asked.
    topsWidth_ = -1;
    const QStringList head = headers();
    const QFontMetricsF hf(headerFont()), bf(bodyFont()), mf(monoFont());
    // Starting from the headings keeps a column from being narrower than its heading when the
    // values are short.
    for (int c = 0; c < 7; ++c) natural_[c] = hf.horizontalAdvance(head[c]);
    for (const HistoryItem& item : items_) {
        cells_ << wideCells(item);
        blocks_.append({HistoryItem::displayName(item.model), narrowCharge(item), narrowDetails(item), std::nullopt});
        for (int c = 0; c < 7; ++c)
            natural_[c] = std::max(natural_[c], (c == 1 ? mf : bf).horizontalAdvance(cells_.back()[c]));
    }
    // Rounded up so that no column is a fraction narrower than its widest text.
    for (qreal& x : natural_) x = std::ceil(x);
    updateGeometry();
    update();
    setAccessibleDescription(items_.isEmpty() ? L("No requests yet") : QString());
    // Comes last, when cells_ and blocks_ already hold the rows that a reader's questions are
    // answered from.
    PaintedRows::rowsChanged(this);
}

// Spoken from the grid's cells in both arrangements, so a reader also gets the cache read count,
// which the list form does not show. A row out of range gives an empty text.
QString RequestTable::readerRowText(int row) const {
    return row >= 0 && row < cells_.size() ? PaintedRows::spoken(headers(), cells_[row]) : QString();
}

QRect RequestTable::readerRowRect(int row) const {
    if (layout() == Layout::narrow) {
        if (row < 0 || row >= blocks_.size()) return {};
        const QList<qreal>& tops = blockTops(width());
        // The next top less the one point between blocks is this block's end.
        return QRectF(0, tops[row], width(), tops[row + 1] - 1 - tops[row]).toAlignedRect();
    }
    // Row 2 starts at 36 + 1 + 2 * 41 = 119 and ends at 159; the line under it is left out.
    return QRectF(0, kHeaderHeight + 1 + row * (kRowHeight + 1), width(), kRowHeight).toAlignedRect();
}

RequestTable::Layout RequestTable::layoutFor(qreal windowWidth, bool empty) {
    if (empty) return Layout::empty;
    return windowWidth < Breakpoints::medium ? Layout::narrow : Layout::wide;
}

RequestTable::Layout RequestTable::layout() const {
    return layoutAt(width());
}

RequestTable::Layout RequestTable::layoutAt(qreal width) const {
    // The window decides first, and the table's own width can only turn the grid into the list,
    // never the list into the grid.
    const Layout byWindow = layoutFor(Breakpoints::of(this).width, items_.isEmpty());
    // Where the seven columns do not fit the table (a side panel beside a
    // window of medium width), the rows take the two-line form.
    if (byWindow == Layout::wide && !gridFits(width)) return Layout::narrow;
    return byWindow;
}

bool RequestTable::gridFits(qreal width) const {
    // The model column counts for at most kModelMin, since it may be cut. If the other six take
    // 400 and the longest model 200, the grid needs 96 + 90 + 400 = 586; in a table 600 wide it
    // fits, and columnWidths gives the model 600 - 96 - 400 = 104.
    qreal need = 6 * kColumnGap + std::min(natural_.value(1), kModelMin);
    for (int c = 0; c < natural_.size(); ++c)
        if (c != 1) need += natural_[c];
    return need <= width;
}

QStringList RequestTable::headers() {
    return {L("Time"), L("Model"), L("Input"), L("Output"), L("Cache (read)"), L("Charged, tokens"), L("Time taken")};
}

QStringList RequestTable::wideCells(const HistoryItem& item) {
    return {Fmt::stamp(item.time),
            HistoryItem::displayName(item.model),
            Fmt::nf(item.input, 0),
            Fmt::nf(item.output, 0),
            Fmt::nf(item.cacheRead, 0),
            HistoryItem::chargeText(item.charged),
            item.durationMs ? HistoryItem::durationText(*item.durationMs) : kDash};
}

QString RequestTable::narrowCharge(const HistoryItem& item) {
    // The row reads as a debit: what was charged comes off the balance. A
    // negative charge gave tokens back and reads with a plus; a charge that
    // cannot be shown has no sign at all.
    const QString charge = HistoryItem::chargeText(item.charged);
    if (charge == kDash) return charge;
    // A charge text of "-120" becomes "+120", and "120" becomes "−120".
    if (charge.startsWith(QLatin1Char('-'))) return QStringLiteral("+") + charge.mid(1);
    return QStringLiteral("−") + charge;
}

QStringList RequestTable::narrowDetails(const HistoryItem& item) {
    QStringList out{Fmt::stamp(item.time),
                    QStringLiteral("↓") + Fmt::nf(item.input, 0) + QStringLiteral("  ↑") + Fmt::nf(item.output, 0)};
    if (item.durationMs) out << HistoryItem::durationText(*item.durationMs);
    return out;
}

// Holds one entry more than there are blocks: heights of 50 and 70 give 0, 51 and 122, so tops[i +
// 1] exists for the last block too. The reference is to the cache itself, and a call with another
// width rewrites it.
const QList<qreal>& RequestTable::blockTops(qreal width) const {
    if (width != topsWidth_) {
        topsWidth_ = width;
        tops_ = {0};
        for (const TwoLineRows::Row& block : blocks_) tops_ << tops_.back() + TwoLineRows::height(block, width) + 1;
    }
    return tops_;
}

int RequestTable::heightForWidth(int w) const {
    switch (layoutAt(w)) {
        case Layout::empty:
            // Adds the same padding that paintEvent takes off again, so the notice is painted in
            // the height it was measured for.
            return int(
                std::ceil(TextBlock::measure(L("No requests yet"), Font::inter(EmptyLine::kFont), qMax(1, w), 0) +
                          2 * EmptyLine::kPadY));
        case Layout::narrow:
            return int(std::ceil(blockTops(w).back()));
        case Layout::wide:
            // Header, its line, then each row with its line: three rows make 37 + 3 * 41 = 160.
            return int(kHeaderHeight + 1 + items_.size() * (kRowHeight + 1));
    }
    return 0;
}

QSize RequestTable::sizeHint() const {
    return QSize(600, heightForWidth(600));
}

bool RequestTable::event(QEvent* e) {
    // A window crossing a breakpoint can switch the arrangement while the table's own width stays
    // the same, so the height has to be asked for again.
    if (e->type() == Breakpoints::changeEvent()) {
        updateGeometry();
        update();
    }
    return QWidget::event(e);
}

QList<qreal> RequestTable::columnWidths(qreal width) const {
    QList<qreal> w = natural_;
    qreal fixed = 6 * kColumnGap;
    for (int c = 0; c < 7; ++c)
        if (c != 1) fixed += w[c];
    // The model column takes what the others leave; a model id longer than
    // that is cut.
    w[1] = std::max<qreal>(0, width - fixed);
    return w;
}

void RequestTable::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    switch (layout()) {
        case Layout::empty:
            TextBlock::paint(p, QRectF(0, EmptyLine::kPadY, width(), height() - 2 * EmptyLine::kPadY),
                             L("No requests yet"), Font::inter(EmptyLine::kFont), T::muted(), 0, Qt::AlignHCenter,
                             false);
            return;
        case Layout::narrow:
            paintNarrow(p, e->rect());
            return;
        case Layout::wide:
            paintWide(p, e->rect());
            return;
    }
}

void RequestTable::paintWide(QPainter& p, const QRect& clip) {
    const QList<qreal> widths = columnWidths(width());
    auto cellRects = [&](qreal top, qreal h) {
        QList<QRectF> rects;
        qreal x = 0;
        for (qreal cw : widths) {
            rects << QRectF(x, top, cw, h);
            x += cw + kColumnGap;
        }
        return rects;
    };
    const QStringList head = headers();
    const QList<QRectF> hr = cellRects(0, kHeaderHeight);
    p.setFont(headerFont());
    p.setPen(T::muted());
    for (int c = 0; c < 7; ++c) DrawnText::line(p, hr[c], trailing(c) ? Qt::AlignRight : Qt::AlignLeft, head[c]);
    p.fillRect(QRectF(0, kHeaderHeight, width(), 1), T::line());

    const qreal first = kHeaderHeight + 1;
    // With the clip starting at 200, (200 - 37) / 41 is 3.97, so painting starts at row 3, which
    // runs from 160 to 200.
    const int from = std::max(0, int((clip.top() - first) / (kRowHeight + 1)));
    for (int i = from; i < items_.size(); ++i) {
        const qreal top = first + i * (kRowHeight + 1);
        if (top > clip.bottom()) break;
        const QStringList& cells = cells_[i];
        const QList<QRectF> r = cellRects(top, kRowHeight);
        p.setPen(T::fg());
        for (int c = 0; c < 7; ++c) {
            p.setFont(c == 1 ? monoFont() : bodyFont());
            // A model id may be cut; the other cells are made to fit.
            DrawnText::line(p, r[c], trailing(c) ? Qt::AlignRight : Qt::AlignLeft, cells[c],
                            c == 1 ? TextFit::elide : TextFit::whole);
        }
        p.fillRect(QRectF(0, top + kRowHeight, width(), 1), T::line());
    }
}

void RequestTable::paintNarrow(QPainter& p, const QRect& clip) {
    const QList<qreal> tops = blockTops(width());
    // The first block that reaches into the clip.
    const int from = std::max<int>(0, int(std::upper_bound(tops.begin(), tops.end(), qreal(clip.top())) - tops.begin()) - 1);
    for (int i = from; i < blocks_.size(); ++i) {
        if (tops[i] > clip.bottom()) break;
        TwoLineRows::paint(p, QRectF(0, tops[i], width(), tops[i + 1] - 1 - tops[i]), blocks_[i]);
    }
}

}  // namespace tavlen
