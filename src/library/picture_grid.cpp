/*
 * Lays pictures out as square tiles in rows, paints the rows that need it, and turns mouse and
 * keyboard input into signals. Painting, hit testing and height share the same column count and
 * tile arithmetic, so a change to one must be made in the others. Hover, press and selection are
 * tracked by picture id, which survives a change of the list, while the keyboard position is an
 * index that is clamped when the list changes. The grid does not alter the selection itself: it
 * emits activated, and its owner answers through setSelected.
 */
#include "library/picture_grid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "design/a11y.h"
#include "design/breakpoints.h"
#include "design/reveal.h"
#include "design/t.h"
#include "engine/library.h"
#include "design/focus_ring.h"
#include "library/picture_grid_accessible.h"
#include "library/picture_tile.h"
#include "library/thumb_cache.h"

namespace tavlen {

PictureGrid::PictureGrid(Library& library, QWidget* parent)
    : QWidget(parent), library_(library), thumbs_(new ThumbCache(this)) {
    // Without tracking, Qt sends move events only while a button is held, and hover captions would
    // not appear.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    PictureGridAccessible::install();
    connect(thumbs_, &ThumbCache::ready, this, qOverload<>(&QWidget::update));
    // Cached thumbnails may no longer match the files, so they are all dropped and fetched again
    // during the next paint.
    connect(&library_, &Library::filesChanged, this, [this] {
        thumbs_->clear();
        update();
    });
}

// Each limit belongs to the wider layout: a width exactly equal to narrow gives 3 columns, not 2.
int PictureGrid::columnsFor(qreal width) {
    if (width < Breakpoints::narrow) return 2;
    if (width < Breakpoints::large) return 3;
    if (width < Breakpoints::xlarge) return 4;
    if (width < Breakpoints::xxlarge) return 5;
    return 6;
}

// Uses the width reported by Breakpoints, not the grid's own, so the count can change without a
// resize of this widget. That is why event() also lays out again on the breakpoint event.
int PictureGrid::columns() const {
    return columnsFor(Breakpoints::of(this).width);
}

// There is one gap fewer than there are columns: with a gap of 10, a width of 320 and 3 columns
// give tiles of 100. The floor of 10 keeps the side positive, which the divisions in indexAt and
// paintEvent rely on.
qreal PictureGrid::cellSide() const {
    const int n = columns();
    return std::max<qreal>(10, (width() - kGap * (n - 1)) / n);
}

QRectF PictureGrid::cellRect(int index) const {
    const int n = columns();
    const qreal side = cellSide();
    const int row = index / n, col = index % n;
    return QRectF(col * (side + kGap), row * (side + kGap), side, side);
}

// Returns -1 outside the tiles, including the gaps between them and the empty places after the
// last picture. Negative points are refused first, because int() truncates toward zero and would
// put them in row or column 0. With tiles of 100 and gaps of 10, x = 105 divides to column 0, and
// the contains test then rejects it.
int PictureGrid::indexAt(QPointF point) const {
    const int n = columns();
    const qreal side = cellSide();
    if (point.x() < 0 || point.y() < 0) return -1;
    const int col = int(point.x() / (side + kGap)), row = int(point.y() / (side + kGap));
    if (col >= n) return -1;
    const int index = row * n + col;
    if (index >= pictures_.size() || !cellRect(index).contains(point)) return -1;
    return index;
}

int PictureGrid::heightForWidth(int w) const {
    const int n = columns();
    const qreal side = std::max<qreal>(10, (w - kGap * (n - 1)) / n);
    // Rounds up to whole rows: 7 pictures in 3 columns give (7 + 2) / 3 = 3. With no pictures only
    // the bottom margin remains.
    const int rows = (int(pictures_.size()) + n - 1) / n;
    const qreal grid = rows > 0 ? rows * side + (rows - 1) * kGap : 0;
    return int(std::ceil(grid + kBottom));
}

QSize PictureGrid::sizeHint() const {
    return QSize(600, heightForWidth(600));
}

QSize PictureGrid::minimumSizeHint() const {
    return QSize(0, 0);
}

// The minimum size hint is zero, so the explicit minimum height is what reserves room for all the
// rows.
void PictureGrid::relayout() {
    setMinimumHeight(heightForWidth(width()));
    updateGeometry();
    update();
}

void PictureGrid::setPictures(QList<Picture> pictures) {
    const bool same = pictures == pictures_;
    pictures_ = std::move(pictures);
    // An empty list leaves the index at 0, which is not a valid position, so code that reads the
    // current picture must check for an empty list first.
    current_ = std::clamp(current_, 0, std::max(0, int(pictures_.size()) - 1));
    relayout();
    // A reader keeps the items it read: it is told the list is new.
    if (!same && QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
    }
}

void PictureGrid::setPicking(bool on) {
    if (on == picking_) return;
    picking_ = on;
    if (on) setHover(-1);
    update();
}

// Only ids whose state changes are animated, each from the value it shows now. Those values must
// be read before selected_, selecting_ and the animation are replaced, since selectedNow depends
// on all three. A tile deselected when 0.4 of the way in therefore fades from 0.4, not from 1.
void PictureGrid::setSelected(const QSet<QString>& ids) {
    QHash<QString, qreal> moving;
    for (const QString& id : ids)
        if (!selected_.contains(id)) moving.insert(id, selectedNow(id));
    for (const QString& id : selected_)
        if (!ids.contains(id)) moving.insert(id, selectedNow(id));
    selected_ = ids;
    selecting_ = std::move(moving);
    selectAnim_.set(0);
    selectAnim_.to(1, Tile::kSelectSeconds, Curve::standard());
    update();
}

qreal PictureGrid::selectedNow(const QString& id) const {
    const qreal target = selected_.contains(id) ? 1 : 0;
    const auto it = selecting_.find(id);
    if (it == selecting_.end()) return target;
    const qreal f = selectAnim_.value();
    // Moves from the stored start to the target: a start of 0.4 with target 0 is 0.2 when the
    // animation is halfway.
    return *it + (target - *it) * f;
}

qreal PictureGrid::revealAt(int index) const {
    const double t = reveal_.value();
    // Tiles past the cap share its delay, so a long list does not keep the far tiles waiting, and
    // the total set in showEvent covers them all.
    const double delay = Reveal::delayFor(std::min(index, kRevealCap));
    const double x = std::clamp((t - delay) / Reveal::kDuration, 0.0, 1.0);
    return Curve::standard().ease(x);
}

void PictureGrid::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The entrance plays on the first show only; coming back to the page shows the tiles at once.
    if (revealed_) return;
    revealed_ = true;
    const double total = Reveal::delayFor(kRevealCap) + Reveal::kDuration;
    reveal_.set(0);
    // Runs linearly from 0 to total over total seconds, so the value is the elapsed time that
    // revealAt compares with each delay. Easing belongs there, per tile; a curve here would
    // distort the delays.
    reveal_.to(total, total, Curve::linear());
}

bool PictureGrid::event(QEvent* e) {
    if (e->type() == Breakpoints::changeEvent()) relayout();
    if (e->type() == QEvent::Resize) {
        const int want = heightForWidth(width());
        // Set only when different, so a resize that leaves the height unchanged does not trigger
        // another layout pass.
        if (minimumHeight() != want) setMinimumHeight(want);
    }
    return QWidget::event(e);
}

void PictureGrid::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    thumbs_->newFrame();
    const int n = columns();
    const qreal side = cellSide();
    const QRectF area = e->rect();
    const int firstRow = std::max(0, int(area.top() / (side + kGap)));
    const int lastRow = int(area.bottom() / (side + kGap));
    // Thumbnails are requested in device pixels: a side of 100 at a ratio of 1.5 asks for 150.
    const int px = int(std::ceil(side * devicePixelRatioF()));
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = 0; col < n; ++col) {
            const int i = row * n + col;
            if (i >= int(pictures_.size())) break;
            const Picture& picture = pictures_.at(i);
            const qreal shown = revealAt(i);
            // Skipped before the thumbnail lookup, so a tile that has not begun to appear requests
            // no image.
            if (shown <= 0) continue;
            Tile::Look look;
            look.picking = picking_;
            look.selected = selectedNow(picture.id);
            look.caption = picture.id == hoverId_ ? hoverIn_.value() : picture.id == leavingId_ ? hoverOut_.value() : 0;
            look.press = picture.id == pressedId_ ? press_.value() : 1;
            QImage image;
            if (const std::optional<QString> path = library_.url(picture)) image = thumbs_->image(*path, px);
            const Reveal::Look r = Reveal::lookAt(shown, Reveal::kDistance);
            QRectF cell = cellRect(i);
            p.save();
            p.setOpacity(r.opacity);
            const QPointF c = cell.center();
            // Scales around the tile's centre while shifting it down by the reveal offset. The
            // focus ring is painted after restore(), so it is neither faded nor moved.
            p.translate(c.x(), c.y() + r.offset);
            p.scale(r.scale, r.scale);
            p.translate(-c);
            Tile::paint(p, cell, picture, image, look);
            p.restore();
            if (focusRingShown() && i == current_) FocusRing::paint(p, cell.adjusted(1, 1, -1, -1), Tile::kRadius);
        }
    }
}

void PictureGrid::setHover(int index) {
    // In selection mode the id is empty for every index, so no caption fades in there.
    const QString id = index >= 0 && !picking_ ? pictures_.at(index).id : QString();
    if (id == hoverId_) return;
    if (!hoverId_.isEmpty()) {
        leavingId_ = hoverId_;
        // The fade-out starts from the caption's current strength, so leaving halfway through the
        // fade-in causes no jump. This must happen before hoverIn_ is reset below.
        hoverOut_.set(hoverIn_.value());
        hoverOut_.to(0, Tile::kHoverSeconds, Curve::easeOut());
    }
    hoverId_ = id;
    hoverIn_.set(0);
    if (!id.isEmpty()) hoverIn_.to(1, Tile::kHoverSeconds, Curve::easeOut());
    update();
}

void PictureGrid::mousePressEvent(QMouseEvent* e) {
    keyboard_ = false;
    const int index = indexAt(e->position());
    if (index < 0) return QWidget::mousePressEvent(e);
    // The keyboard continues from the tile last pressed with the mouse.
    current_ = index;
    if (e->button() == Qt::RightButton) {
        requestMenu(index);
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    pressedId_ = pictures_.at(index).id;
    press_.to(Tile::kPressScale, 0.15, Curve::easeOut());
    update();
}

void PictureGrid::mouseMoveEvent(QMouseEvent* e) {
    setHover(indexAt(e->position()));
    QWidget::mouseMoveEvent(e);
}

void PictureGrid::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || pressedId_.isEmpty()) return QWidget::mouseReleaseEvent(e);
    // The press is cleared before the signal goes out, so a handler that changes the grid finds no
    // press pending.
    const QString pressed = pressedId_;
    pressedId_.clear();
    press_.to(1, 0.15, Curve::easeOut());
    const int index = indexAt(e->position());
    update();
    // Activates only when the release lands on the picture that was pressed. Comparing ids keeps a
    // list that changed in between from activating another picture at the same place.
    if (index >= 0 && pictures_.at(index).id == pressed) Q_EMIT activated(pictures_.at(index));
}

void PictureGrid::leaveEvent(QEvent* e) {
    setHover(-1);
    QWidget::leaveEvent(e);
}

// The anchor is a 1 by 1 rectangle at the tile's centre in window coordinates, the same for mouse
// and keyboard.
void PictureGrid::requestMenu(int index) {
    const QRectF cell = cellRect(index);
    const QPointF at = mapTo(window(), cell.center().toPoint());
    Q_EMIT menuRequested(pictures_.at(index), QRectF(at, QSizeF(1, 1)));
}

void PictureGrid::keyPressEvent(QKeyEvent* e) {
    if (pictures_.isEmpty()) return QWidget::keyPressEvent(e);
    const int n = columns(), last = int(pictures_.size()) - 1;
    int next = current_;
    switch (e->key()) {
        case Qt::Key_Left:
            next = std::max(0, current_ - 1);
            break;
        case Qt::Key_Right:
            next = std::min(last, current_ + 1);
            break;
        case Qt::Key_Up:
            // Up and Down keep the column or do not move: with 7 pictures in 3 columns, Down from
            // index 5 would be 8, past the last index 6, so it stays at 5. Left and Right do cross
            // row ends.
            next = current_ - n >= 0 ? current_ - n : current_;
            break;
        case Qt::Key_Down:
            next = current_ + n <= last ? current_ + n : current_;
            break;
        case Qt::Key_Home:
            next = 0;
            break;
        case Qt::Key_End:
            next = last;
            break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            keyboard_ = true;
            Q_EMIT activated(pictures_.at(current_));
            return;
        case Qt::Key_Menu:
        // Delete opens the picture's menu and removes nothing by itself.
        case Qt::Key_Delete:
            keyboard_ = true;
            requestMenu(current_);
            return;
        default:
            return QWidget::keyPressEvent(e);
    }
    keyboard_ = true;
    current_ = next;
    update();
    // A screen reader hears which picture the keyboard is on.
    PictureGridAccessible::focusMoved(this, current_);
    Q_EMIT currentMoved(cellRect(current_).toAlignedRect());
}

void PictureGrid::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    keyboard_ = A11y::keyboardFocus(e->reason(), keyboard_);
    current_ = std::clamp(current_, 0, std::max(0, int(pictures_.size()) - 1));
    update();
    if (pictures_.isEmpty()) return;
    PictureGridAccessible::focusMoved(this, current_);
    // Only keyboard focus announces the tile's rectangle; focus gained by a click leaves listeners
    // alone, as the tile is already under the pointer.
    if (keyboard_) Q_EMIT currentMoved(cellRect(current_).toAlignedRect());
}

void PictureGrid::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    // Repaints because the focus ring depends on the focus state.
    update();
}

}  // namespace tavlen
