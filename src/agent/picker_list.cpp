/*
 * Draws a column of rows in one widget and turns clicks and keys into two callbacks, one for
 * picking a row and one for its chip. setRows replaces the rows, and relayout rebuilds the top
 * offsets that painting and hit testing share, so a change to the rows needs a new layout before
 * either runs. The hovered, pressed and current rows are separate indexes, with -1 for none. The
 * reader methods answer from the same rows and pick through the same callback as the mouse and
 * keyboard.
 */
#include "agent/picker_list.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "design/a11y.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"

namespace tavlen {

namespace {
// The painted chip, its measured width and the reader's text share this one word, so they stay in
// step.
const QString& branchWord() {
    static const QString w = QStringLiteral("Ветка");
    return w;
}
const QString& defaultWord() {
    static const QString w = QStringLiteral("основная");
    return w;
}
}  // namespace

PickerList::PickerList(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, moves would arrive only while a button is held and the hover wash would
    // not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    A11y::mark(this, QAccessible::List, QStringLiteral("Список"));
}

void PickerList::setRows(QList<Row> rows) {
    rows_ = std::move(rows);
    // Both indexes point into the old rows. Dropping the pressed one also means that a release
    // after the swap picks nothing.
    hover_ = pressed_ = -1;
    // The current row is kept by position, not by title: index 5 becomes 2 in a list of three, and
    // -1 in an empty list.
    current_ = std::min<int>(current_, int(rows_.size()) - 1);
    relayout();
    update();
    PaintedRows::rowsChanged(this);
}

QString PickerList::readerRowText(int i) const {
    if (i < 0 || i >= rows_.size()) return {};
    const Row& r = rows_[i];
    // Follows a fixed order, whatever the painted layout: a row titled "main" with a badge reads
    // "main, основная".
    QStringList parts{r.title};
    if (r.badge) parts << defaultWord();
    if (!r.description.isEmpty()) parts << r.description;
    if (r.chip) parts << branchWord();
    return parts.join(QStringLiteral(", "));
}

std::optional<bool> PickerList::readerRowChosen(int i) const {
    // An index out of range gives no answer, which differs from false for a row that is not
    // checked.
    return i >= 0 && i < rows_.size() ? std::optional<bool>(rows_[i].checked) : std::nullopt;
}

bool PickerList::readerPress(int i) {
    // False tells the caller that nothing was picked, also when no pick callback is set.
    if (i < 0 || i >= rows_.size() || !pick_) return false;
    pick_(i);
    return true;
}

void PickerList::setCurrent(int i) {
    // Pressing Down on the last row lands here with the same index, so nothing is announced again.
    if (i == current_) return;
    current_ = i;
    update();
    PaintedRows::currentChanged(this, i);
}

void PickerList::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    // The keyboard lands on a row at once: the chosen one, else the first.
    if (current_ < 0 && !rows_.isEmpty()) {
        // Stays at the first row when none is checked; if several are, the last of them wins, as
        // the loop runs to the end.
        int chosen = 0;
        for (int i = 0; i < rows_.size(); ++i)
            if (rows_[i].checked) chosen = i;
        // Set directly rather than through setCurrent, because the notice below goes out on every
        // focus, also when the row was already known.
        current_ = chosen;
    }
    update();
    PaintedRows::currentChanged(this, current_);
}

qreal PickerList::rowHeight(const Row& r) const {
    // A mono row is a single line: its description and chip add nothing to the height.
    if (r.mono) return std::ceil(QFontMetricsF(Font::mono(kBranchFont)).height()) + 2 * kBranchPadY;
    qreal h = std::ceil(QFontMetricsF(Font::inter(kTitle, QFont::Medium)).height());
    if (!r.description.isEmpty()) h += kLineGap + std::ceil(QFontMetricsF(Font::inter(kDescription)).height());
    // A chip taller than the text sets the height, and the padding is added around whichever is
    // larger.
    return std::max(h, r.chip ? kChipHeight : 0) + 2 * kRepoPadY;
}

void PickerList::relayout() {
    tops_.clear();
    qreal y = 0;
    for (int i = 0; i < rows_.size(); ++i) {
        tops_.append(y);
        // Spacing goes between rows, not after the last. Heights of 30 and 40 with a spacing of 2
        // give tops 0 and 32 and a total of 72.
        y += rowHeight(rows_[i]) + (i + 1 < rows_.size() ? kSpacing : 0);
    }
    height_ = y;
    updateGeometry();
}

QSize PickerList::sizeHint() const {
    return QSize(200, int(std::ceil(height_)));
}

QSize PickerList::minimumSizeHint() const {
    // The width may shrink to nothing, since names and descriptions are cut to fit, but the full
    // height is always asked for.
    return QSize(0, int(std::ceil(height_)));
}

QRectF PickerList::rowRect(int i) const {
    if (i < 0 || i >= rows_.size()) return {};
    return QRectF(0, tops_[i], width(), rowHeight(rows_[i]));
}

QRectF PickerList::chipRect(int i) const {
    if (i < 0 || i >= rows_.size() || !rows_[i].chip) return {};
    const QRectF r = rowRect(i);
    // The 4 is the gap between icon and word and must equal the one paintEvent uses, or the word
    // would no longer fit its outline.
    const qreal w =
        2 * kChipPad + kChipIcon + 4 + QFontMetricsF(Font::inter(kChipFont)).horizontalAdvance(branchWord());
    return QRectF(r.right() - kPadX - w, r.center().y() - kChipHeight / 2, w, kChipHeight);
}

int PickerList::rowAt(const QPointF& p) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rowRect(i).contains(p)) return i;
    // A point in the spacing between two rows belongs to neither.
    return -1;
}

void PickerList::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF clip = e->rect();
    for (int i = 0; i < rows_.size(); ++i) {
        const QRectF r = rowRect(i);
        if (r.bottom() < clip.top() || r.top() > clip.bottom()) continue;
        const Row& row = rows_[i];
        // The current row is washed only while the list has focus, so a list left by the keyboard
        // shows no stale mark.
        if (i == hover_ || i == pressed_ || (hasFocus() && i == current_)) {
            QPainterPath wash;
            wash.addRoundedRect(r, kRadius, kRadius);
            p.fillPath(wash, T::accent());
        }
        qreal x = r.left() + kPadX;
        const qreal icon = row.mono ? kBranchIcon : kRepoIcon;
        Icon::paint(p, QRectF(x, r.center().y() - icon / 2, icon, icon), row.icon, PhWeight::regular, T::muted());
        x += icon + kGap;
        // The right limit starts at the row's padding and moves left past the chip, then past the
        // check mark; the text gets what remains.
        qreal right = r.right() - kPadX;
        const QRectF chip = chipRect(i);
        if (!chip.isNull()) {
            QPainterPath outline;
            // Half a pixel inwards puts the one-pixel outline on whole pixels and inside the
            // chip's rectangle.
            outline.addRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), kChipRadius, kChipRadius);
            p.setPen(QPen(T::line(), 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(outline);
            const QRectF ci(chip.left() + kChipPad, chip.center().y() - kChipIcon / 2, kChipIcon, kChipIcon);
            Icon::paint(p, ci, Ph::gitBranch, PhWeight::regular, T::muted());
            p.setFont(Font::inter(kChipFont));
            p.setPen(T::muted());
            DrawnText::line(p, QRectF(ci.right() + 4, chip.top(), chip.right() - ci.right() - 4, chip.height()),
                            Qt::AlignLeft | Qt::AlignVCenter, branchWord());
            right = chip.left() - kGap;
        }
        if (row.checked) {
            Icon::paint(p, QRectF(right - kCheck, r.center().y() - kCheck / 2, kCheck, kCheck), Ph::check,
                        PhWeight::regular, T::fg());
            right -= kCheck + kGap;
        }
        // Names and descriptions come from GitHub: painted as plain text.
        if (row.mono) {
            const QFont f = Font::mono(kBranchFont);
            const QFontMetricsF fm(f);
            qreal room = right - x;
            qreal badgeW = 0;
            if (row.badge)
                badgeW = QFontMetricsF(Font::inter(kBadgeFont, QFont::Medium)).horizontalAdvance(defaultWord()) +
                         2 * kBadgePad;
            p.setFont(f);
            p.setPen(T::fg());
            // A branch's name comes from the repository: cut at its end.
            const qreal nameW =
                DrawnText::line(p, QRectF(x, r.top(), std::max<qreal>(0, room - badgeW - kGap), r.height()),
                                Qt::AlignLeft | Qt::AlignVCenter, row.title, TextFit::elide);
            if (row.badge) {
                const QRectF pill(x + nameW + kGap, r.center().y() - kBadgeHeight / 2, badgeW,
                                  kBadgeHeight);
                QPainterPath cap;
                cap.addRoundedRect(pill, kBadgeHeight / 2, kBadgeHeight / 2);
                p.fillPath(cap, T::accent());
                // The badge has the same fill as the row's wash, so under the pointer an outline
                // sets it apart.
                if (i == hover_ || i == pressed_) {
                    p.setPen(QPen(T::line(), 1));
                    p.drawPath(cap);
                }
                p.setFont(Font::inter(kBadgeFont, QFont::Medium));
                p.setPen(T::muted());
                DrawnText::line(p, pill, Qt::AlignCenter, defaultWord());
            }
            // Mono rows end here; the two-line layout below is for the others.
            continue;
        }
        const QFont tf = Font::inter(kTitle, QFont::Medium);
        const QFont df = Font::inter(kDescription);
        const qreal th = std::ceil(QFontMetricsF(tf).height());
        // Includes the gap above the description, so title and description are centred as one
        // block, and a title alone is centred by itself.
        const qreal dh = row.description.isEmpty() ? 0 : kLineGap + std::ceil(QFontMetricsF(df).height());
        const qreal top = r.center().y() - (th + dh) / 2;
        const qreal room = std::max<qreal>(0, right - 8 - x);
        p.setFont(tf);
        p.setPen(T::fg());
        // A repository's name and description are its owner's: cut at their end.
        DrawnText::line(p, QRectF(x, top, room, th), Qt::AlignLeft | Qt::AlignVCenter, row.title, TextFit::elide);
        if (!row.description.isEmpty()) {
            QString one = row.description;
            // The description has one line of room, so its line feeds become spaces.
            one.replace(u'\n', u' ');
            p.setFont(df);
            p.setPen(T::muted());
            DrawnText::line(p, QRectF(x, top + th + kLineGap, room, dh - kLineGap), Qt::AlignLeft | Qt::AlignVCenter,
                            one, TextFit::elide);
        }
    }
}

void PickerList::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    pressed_ = rowAt(e->position());
    // Remembers which part was pressed, because the release acts only if it ends on the same part.
    pressedChip_ = pressed_ >= 0 && chipRect(pressed_).contains(e->position());
    update();
}

void PickerList::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    const int was = pressed_;
    const bool chip = pressedChip_;
    // Cleared before the callbacks run, so one that replaces the rows finds no press pending.
    pressed_ = -1;
    pressedChip_ = false;
    update();
    if (was < 0 || rowAt(e->position()) != was) return;
    // A press on the chip must also end on it; released elsewhere in the row it does nothing. A
    // press on the row's body picks the row even when released over the chip.
    if (chip && chipRect(was).contains(e->position())) {
        if (chip_) chip_(was);
    } else if (!chip) {
        if (pick_) pick_(was);
    }
}

void PickerList::mouseMoveEvent(QMouseEvent* e) {
    const int h = rowAt(e->position());
    // Moves within one row cause no repaint.
    if (h != hover_) {
        hover_ = h;
        update();
    }
    setCursor(h >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PickerList::leaveEvent(QEvent*) {
    hover_ = -1;
    update();
}

void PickerList::keyPressEvent(QKeyEvent* e) {
    if (rows_.isEmpty()) return QWidget::keyPressEvent(e);
    switch (e->key()) {
        case Qt::Key_Down:
            // From -1 this goes to row 0. The ends do not wrap: in a list of three, Down on row 2
            // stays at 2 and Up on row 0 stays at 0.
            setCurrent(std::min<int>(current_ + 1, int(rows_.size()) - 1));
            break;
        case Qt::Key_Up:
            setCurrent(std::max(current_ - 1, 0));
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter is consumed even when there is nothing to pick, so it does not reach the
            // parent widget.
            if (current_ >= 0 && pick_) pick_(current_);
            return;
        case Qt::Key_Right:
            // Right is the keyboard's way to the chip; on a row without one it does nothing.
            if (current_ >= 0 && rows_[current_].chip && chip_) chip_(current_);
            return;
        default:
            // Keys not handled here go to the base class, so the widgets around the list can still
            // act on them.
            return QWidget::keyPressEvent(e);
    }
    update();
}

}  // namespace tavlen
