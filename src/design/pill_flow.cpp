/*
 * Paints a wrapping set of pills as one widget and turns pointer, key and focus events into the
 * `activated` signal. setItems() fills parallel lists of items, keys and widths and drops what was
 * laid out or drawn before; layOut() then places the rectangles on demand for painting, hit
 * testing and row stepping. Hover, press and keyboard position are held as keys, not indexes, so
 * they survive a new list that still has the pill. Activation only reports: the current value
 * changes through setCurrent() alone.
 */
#include "design/pill_flow.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>
#include <cmath>

#include "design/a11y.h"
#include "design/flow_layout.h"
#include "design/pill.h"
#include "design/painted_keys.h"
#include "design/pill_flow_accessible.h"
#include "design/shell_button.h"
#include "design/t.h"

namespace tavlen {

namespace {
constexpr double kPillPressSeconds = 0.15;
constexpr qsizetype kKeptFaces = 600;
}  // namespace

PillFlow::PillFlow(qreal spacing, QWidget* parent) : QWidget(parent), spacing_(spacing) {
    A11y::install();
    PillFlowAccessible::install();
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void PillFlow::setItems(QList<Item> items) {
    items_ = std::move(items);
    keys_.clear();
    keyIndex_.clear();
    widths_.clear();
    faces_.clear();
    QHash<QString, int> seen;
    for (int i = 0; i < items_.size(); ++i) {
        // Items with the values a, b, a get the keys a, b and a#1: the first pill of a value keeps
        // the plain value as its key.
        const int earlier = seen.value(items_[i].value, 0);
        seen.insert(items_[i].value, earlier + 1);
        QString key = items_[i].value;
        if (earlier > 0) key += QLatin1Char('#') + QString::number(earlier);
        keys_ << key;
        keyIndex_.insert(key, i);
        widths_ << std::ceil(Pill::idealWidth(items_[i].title, std::nullopt, false, false));
    }
    // A hover or press must not outlive its pill. The keyboard's key is kept on purpose:
    // keyIndex() gives -1 while its pill is absent and finds it again if a later list brings it
    // back.
    if (!keyIndex_.contains(hoverKey_)) hoverKey_.clear();
    if (!keyIndex_.contains(pressedKey_)) pressedKey_.clear();
    // Makes both caches miss next time, even if the widget keeps its width.
    laidWidth_ = -1;
    measuredWidth_ = -1;
    updateGeometry();
    update();
    PillFlowAccessible::changed(this);
}

void PillFlow::setCurrent(const QString& value) {
    if (value == current_) return;
    was_ = std::exchange(current_, value);
    // One fade serves both values: the new one follows it up, the former one mirrors it down. A
    // value that is now neither of the two shows 0 at once, even in mid-fade.
    change_.set(0);
    change_.to(1, Pill::kActiveDuration, Curve::exit());
    update();
    PillFlowAccessible::currentChanged(this, was_, current_);
}

// With the fade at 0.3 the current value's pills show 0.3 and the former value's 0.7. At rest the
// fade is 1, so the former value gives 0 without was_ being cleared.
qreal PillFlow::activeNow(int index) const {
    const QString& v = items_[index].value;
    if (v == current_) return change_.value();
    if (v == was_) return 1 - change_.value();
    return 0;
}

std::vector<QSizeF> PillFlow::sizesAt(qreal width) const {
    // A pill keeps at least its padding and is never wider than the row.
    const qreal least = std::ceil(Pill::fixedWidth(std::nullopt, false, false));
    std::vector<QSizeF> sizes;
    sizes.reserve(widths_.size());
    // The row's limit is applied last and wins over the least width: a title wanting 120 in a row
    // of 90 gets 90.
    for (qreal w : widths_) sizes.emplace_back(std::min(std::max(w, least), std::max<qreal>(1, width)), Pill::kHeight);
    return sizes;
}

// Whatever reads rects_ must call this first, since setItems() only marks the places stale.
void PillFlow::layOut() const {
    const qreal w = width();
    if (w == laidWidth_) return;
    laidWidth_ = w;
    rects_ = FlowLayout::place(QRectF(0, 0, std::max<qreal>(1, w), 0), sizesAt(w), spacing_, false);
}

// Kept apart from layOut()'s cache because a layout may ask about widths the widget never gets;
// only the last width asked is remembered.
int PillFlow::heightForWidth(int width) const {
    if (width != measuredWidth_) {
        measuredWidth_ = width;
        measuredHeight_ =
            items_.isEmpty() ? 0 : int(std::ceil(FlowLayout::sizeThatFits(qreal(width), sizesAt(width), spacing_).height()));
    }
    return measuredHeight_;
}

QSize PillFlow::sizeHint() const {
    return QSize(400, heightForWidth(400));
}

QSize PillFlow::minimumSizeHint() const {
    return QSize(0, 0);
}

QRectF PillFlow::pillRect(int index) const {
    if (index < 0 || index >= items_.size()) return {};
    layOut();
    return rects_[index];
}

int PillFlow::pillAt(const QPointF& pos) const {
    layOut();
    // The rows run down the widget in order: skip to the first that reaches
    // the point.
    const auto row = std::lower_bound(rects_.begin(), rects_.end(), pos.y(),
                                      [](const QRectF& r, qreal y) { return r.bottom() < y; });
    // With spacing 6 the first rows span 0 to 32 and 38 to 70. At y 40 the search skips the first
    // and tests the second; at y 35, in the gap, it also lands on the second, whose top is below
    // the point, so the result is -1.
    for (auto it = row; it != rects_.end() && it->top() <= pos.y(); ++it)
        if (it->contains(pos)) return int(it - rects_.begin());
    return -1;
}

void PillFlow::activate(int index) {
    if (index >= 0 && index < items_.size()) Q_EMIT activated(index);
}

void PillFlow::paintEvent(QPaintEvent* e) {
    layOut();
    QPainter p(this);
    const QRectF area = e->rect();
    const int key = focusRingShown() ? keyIndex() : -1;
    const qreal dpr = devicePixelRatioF();
    const auto first = std::lower_bound(rects_.begin(), rects_.end(), area.top(),
                                        [](const QRectF& r, qreal y) { return r.bottom() < y; });
    for (auto it = first; it != rects_.end() && it->top() <= area.bottom(); ++it) {
        const int i = int(it - rects_.begin());
        const QString& k = keys_[i];
        Pill::Look look;
        look.title = items_[i].title;
        // hoverKey_ is tested first, so a pill the pointer returns to while it is still fading out
        // follows the new fade in.
        look.hover = k == hoverKey_ ? hoverIn_.value() : k == leavingKey_ ? hoverOut_.value() : 0;
        look.active = activeNow(i);
        const qreal press = k == pressedKey_ ? press_.value() : 1;
        // The kept drawing shows no hover, activity or press, so it fits only a pill exactly at
        // rest.
        if (look.hover == 0 && look.active == 0 && press == 1)
            p.drawPixmap(it->topLeft(), restingFace(i, it->size(), dpr));
        else
            Pill::paint(p, *it, look, press);
        if (i == key) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(T::fg(), ShellButton::kFocusRingWidth));
            p.setBrush(Qt::NoBrush);
            const QRectF ring = it->adjusted(1, 1, -1, -1);
            p.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
            p.restore();
        }
    }
}

// Most pills are at rest; each is drawn once per width and theme and kept.
const QPixmap& PillFlow::restingFace(int index, const QSizeF& size, qreal dpr) const {
    // The title is not in the key because setItems() empties the cache, nor the height because
    // sizesAt() gives each pill the same one.
    const QString key = keys_[index] + QLatin1Char('\x1f') + QString::number(size.width()) + QLatin1Char('\x1f') +
                        QString::number(T::fg().rgba(), 16) + QLatin1Char('\x1f') + QString::number(dpr);
    if (const auto it = faces_.constFind(key); it != faces_.cend()) return *it;
    // A pill of 80 by 32 at a pixel ratio of 2 gets 160 by 64 device pixels, still painted in
    // logical units.
    QPixmap face((size * dpr).toSize());
    face.setDevicePixelRatio(dpr);
    face.fill(Qt::transparent);
    {
        QPainter p(&face);
        Pill::Look look;
        look.title = items_[index].title;
        Pill::paint(p, QRectF(QPointF(0, 0), size), look);
    }
    // Bounded: a list scrolled end to end keeps no more than a few screens.
    if (faces_.size() >= kKeptFaces) faces_.clear();
    // Inserted after any emptying, so the returned reference holds until a later call changes the
    // cache; the caller draws it at once.
    return *faces_.insert(key, face);
}

bool PillFlow::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int index = pillAt(help->pos());
        if (index >= 0 && !items_[index].value.isEmpty())
            QToolTip::showText(help->globalPos(), items_[index].value, this, pillRect(index).toAlignedRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void PillFlow::setHover(int index) {
    const QString key = index >= 0 ? keys_[index] : QString();
    // Comes before the early return and works without a change of hover: off the pressed pill the
    // shrink relaxes, back on it the pill shrinks again, and it stays pressed until the release.
    if (!pressedKey_.isEmpty())
        press_.to(key == pressedKey_ ? Pill::kPressScale : 1, kPillPressSeconds, Curve::easeOut());
    if (key == hoverKey_) return;
    if (!hoverKey_.isEmpty()) {
        // Fades out from where the fade in had got to: a pill left at 0.4 goes from 0.4 to 0. Only
        // one leaving pill is tracked, so the next one to leave ends the earlier fade.
        leavingKey_ = hoverKey_;
        hoverOut_.set(hoverIn_.value());
        hoverOut_.to(0, Pill::kHoverDuration, Curve::easeOut());
    }
    hoverKey_ = key;
    hoverIn_.set(0);
    if (!key.isEmpty()) hoverIn_.to(1, Pill::kHoverDuration, Curve::easeOut());
    setCursor(key.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void PillFlow::mouseMoveEvent(QMouseEvent* e) {
    setHover(pillAt(e->position()));
}

void PillFlow::leaveEvent(QEvent* e) {
    setHover(-1);
    QWidget::leaveEvent(e);
}

void PillFlow::mousePressEvent(QMouseEvent* e) {
    // A pointer press hides the ring the keyboard brought up.
    if (keyboardFocus_) {
        keyboardFocus_ = false;
        update();
    }
    const int index = e->button() == Qt::LeftButton ? pillAt(e->position()) : -1;
    if (index < 0) return QWidget::mousePressEvent(e);
    pressedKey_ = keys_[index];
    press_.to(Pill::kPressScale, kPillPressSeconds, Curve::easeOut());
    update();
}

void PillFlow::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || pressedKey_.isEmpty()) return QWidget::mouseReleaseEvent(e);
    // The press ends wherever the pointer is, but only a release over the same pill activates it,
    // so dragging off cancels.
    const QString pressed = std::exchange(pressedKey_, QString());
    press_.to(1, kPillPressSeconds, Curve::easeOut());
    update();
    const int index = pillAt(e->position());
    // Stays last: a listener may replace the items, and `index` would then no longer fit them.
    if (index >= 0 && keys_[index] == pressed) activate(index);
}

int PillFlow::rowStep(int index, int rows) const {
    layOut();
    // The pill of the next row (up or down) nearest under the same middle.
    const QRectF from = rects_[index];
    qreal rowTop = -1;
    int best = -1;
    qreal bestDistance = 0;
    const int n = int(rects_.size());
    // Only the sign of `rows` counts. The walk skips the pill's own row, takes the first other top
    // as the target row and stops at the row after it. From a middle of 100, a row with middles
    // 40, 90 and 150 gives distances 60, 10 and 50, so the second is chosen; with no further row
    // the result is -1.
    for (int i = index + (rows > 0 ? 1 : -1); i >= 0 && i < n; i += rows > 0 ? 1 : -1) {
        const QRectF& r = rects_[i];
        if (r.top() == from.top()) continue;
        if (rowTop < 0) rowTop = r.top();
        if (r.top() != rowTop) break;
        const qreal d = std::abs(r.center().x() - from.center().x());
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void PillFlow::moveKey(int index) {
    // Also covers an empty list, for which focusInEvent() asks for pill 0.
    if (index < 0 || index >= items_.size()) return;
    keyKey_ = keys_[index];
    // The list scrolls to show the pill the keyboard is on.
    PaintedKeys::movedTo(this, index, pillRect(index), 4);
    update();
}

void PillFlow::keyPressEvent(QKeyEvent* e) {
    if ((e->modifiers() & ~Qt::KeypadModifier) || items_.isEmpty()) return QWidget::keyPressEvent(e);
    // With no keyboard pill, or one whose key has gone, the keys work from the first pill.
    const int at = std::max(0, keyIndex());
    const PaintedKeys::Step step =
        PaintedKeys::step(e->key(), at, count(), [this](int from, int rows) { return rowStep(from, rows); });
    if (!step.handled) return QWidget::keyPressEvent(e);
    if (!keyboardFocus_) {
        keyboardFocus_ = true;
        update();
    }
    if (step.press) {
        // A held key repeats; it is taken each time but reports the pill once.
        if (!e->isAutoRepeat()) activate(at);
        return;
    }
    // At the edge the key goes on to what holds the pills.
    if (step.next < 0) return e->ignore();
    moveKey(step.next);
}

void PillFlow::focusInEvent(QFocusEvent* e) {
    keyboardFocus_ = A11y::keyboardFocus(e->reason(), keyboardFocus_);
    // Arriving by Tab the keyboard lands on the active pill, which a click
    // may have changed since it was last here; otherwise it stays on its
    // pill, and starts on the active one, else on the first.
    int chosen = -1;
    for (int i = 0; i < items_.size() && chosen < 0; ++i)
        if (active(i)) chosen = i;
    const bool byTab = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    int start = keyIndex();
    if (chosen >= 0 && (byTab || start < 0)) start = chosen;
    moveKey(std::max(0, start));
    QWidget::focusInEvent(e);
}

void PillFlow::focusOutEvent(QFocusEvent* e) {
    // The ring needs hasFocus(), so it must be repainted away. keyKey_ stays, which lets focus
    // return to the same pill by means other than Tab.
    update();
    QWidget::focusOutEvent(e);
}

}  // namespace tavlen
