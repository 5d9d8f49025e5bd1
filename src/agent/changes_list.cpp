/*
 * Paints the staged changes as a column of foldable cards and maps pointer, wheel and keyboard
 * input back onto them by geometry. setChanges rebuilds the cards and carries their state over by
 * path, take copies in a cached diff, and relayout then works out the tops and heights that
 * painting, hit testing and the reader's rows use. A fold changes open_ at once, while an
 * animation kept per path drives the height through relayout. Discarding only calls the callback:
 * a card goes when setChanges is next called without its file.
 */
#include "agent/changes_list.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "design/a11y.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"
#include "engine/workspace.h"

namespace tavlen {

namespace {
// Pixels scrolled for one wheel notch, which Qt reports as 120 units of angle.
constexpr qreal kChangesWheelStep = 40;

const QString& discardTip() {
    static const QString t = QStringLiteral("Отменить изменение");
    return t;
}
}  // namespace

ChangesList::ChangesList(QWidget* parent) : QWidget(parent) {
    // The height is fixed to the size hint, which relayout keeps equal to the whole column, so
    // vertical scrolling is left to the surrounding scroll area.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, moves arrive only while a button is held, and the hover wash would not
    // follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    A11y::mark(this, QAccessible::List, QStringLiteral("Изменённые файлы"));
}

ChangesList::~ChangesList() = default;

void ChangesList::setChanges(const Workspace& ws, const QList<Change>& changes) {
    // The old cards are moved out by path before the list is emptied, so a file still staged keeps
    // its diff, its prepared block and its sideways scroll. What is left in the map is freed on
    // return.
    std::map<QString, Card> old;
    for (Card& c : cards_) old.emplace(c.change.path, std::move(c));
    cards_.clear();
    cards_.reserve(changes.size());
    for (const Change& ch : changes) {
        Card card;
        if (auto it = old.find(ch.path); it != old.end()) card = std::move(it->second);
        card.change = ch;
        take(card, ws.diffOf(ch));
        cards_.push_back(std::move(card));
    }
    // An index may now mean another file, so hover and press are dropped, and a click begun before
    // the rebuild does nothing. The current row is only kept in range; an empty list gives -1.
    // open_ goes by path and is not pruned, so a file staged again comes back unfolded.
    hover_ = pressed_ = -1;
    current_ = std::min<int>(current_, int(cards_.size()) - 1);
    relayout();
    PaintedRows::rowsChanged(this);
}

QString ChangesList::readerRowText(int i) const {
    if (i < 0 || i >= int(cards_.size())) return {};
    const Card& c = cards_[size_t(i)];
    return c.change.path + QStringLiteral(", +%1 \u2212%2").arg(c.stat.added).arg(c.stat.removed);
}

QString ChangesList::readerRowDetail(int i) const {
    // A folded row has no detail, even when its block was made by an earlier unfolding.
    if (i < 0 || i >= int(cards_.size()) || !open_.contains(cards_[size_t(i)].change.path)) return {};
    const Card& c = cards_[size_t(i)];
    // Read as soon as it opens, before its unfolding has made the lines.
    const DiffView::Block b = c.block ? *c.block : DiffView::block(DiffText::kept(c.diff), kDiffLines);
    QString text = b.shown.join(QLatin1Char('\n'));
    if (b.hidden > 0) text += QLatin1Char('\n') + DiffView::notice(b.hidden);
    return text;
}

QRect ChangesList::readerRowRect(int i) const {
    if (i < 0 || i >= int(cards_.size())) return {};
    // Card edges can be fractional during a fold; the aligned rectangle rounds outward and so
    // covers the whole card.
    return QRectF(0, cards_[size_t(i)].top, width(), cards_[size_t(i)].height).toAlignedRect();
}

std::optional<bool> ChangesList::readerRowOpen(int i) const {
    // No value means there is no such row, while false means a folded one.
    if (i < 0 || i >= int(cards_.size())) return std::nullopt;
    return open_.contains(cards_[size_t(i)].change.path);
}

bool ChangesList::readerPress(int i) {
    if (i < 0 || i >= int(cards_.size())) return false;
    toggle(i);
    return true;
}

void ChangesList::setCurrent(int i) {
    if (i == current_) return;
    current_ = i;
    update();
    PaintedRows::currentChanged(this, i);
}

bool ChangesList::take(Card& card, const ChangeDiff* d) {
    if (!d) return false;
    const DiffText::Stat stat{d->added, d->removed};
    // Compares buffer and length, not characters, so long diffs cost nothing to check. The card's
    // own reference keeps its buffer alive, so the address cannot be reused for another text.
    // Equal text in a new buffer counts as new and only costs making the block again.
    const bool sameText = d->text.constData() == card.diff.constData() && d->text.size() == card.diff.size();
    // A new card holds an empty text that may match an empty diff; checking counted makes sure
    // such a diff is still recorded as known.
    if (sameText && card.counted && card.stat == stat) return false;
    if (!sameText) {
        card.diff = d->text;
        // The block was made from the old text. relayout makes a new one if the card is unfolded,
        // so callers run it after a change.
        card.block.reset();
    }
    card.stat = stat;
    card.counted = true;
    return true;
}

// Relayouts only when the card took something new; a path that is no longer listed is ignored.
void ChangesList::diffArrived(const Workspace& ws, const QString& path) {
    for (Card& c : cards_)
        if (c.change.path == path && take(c, ws.diffOf(c.change))) {
            relayout();
            return;
        }
}

// The share of the diff shown, from 0 folded to 1 open. A running animation decides it, else open_
// does; the clamp keeps a value outside the range from giving a card less than its header or more
// than its diff.
qreal ChangesList::unfolded(const QString& path) const {
    if (auto it = folds_.find(path); it != folds_.end()) return std::clamp<qreal>(it->second->value(), 0, 1);
    return open_.contains(path) ? 1 : 0;
}

Anim& ChangesList::fold(const QString& path) {
    // The reference is to the map's own slot, so filling it below stores the animation for later
    // toggles of the same path.
    auto& slot = folds_[path];
    if (!slot) {
        slot = std::make_unique<Anim>(this, open_.contains(path) ? 1 : 0);
        slot->onStep([this] { relayout(); });
        slot->onDone([this] { relayout(); });
    }
    return *slot;
}

void ChangesList::relayout() {
    qreal y = 0;
    for (size_t i = 0; i < cards_.size(); ++i) {
        Card& c = cards_[i];
        const qreal u = unfolded(c.change.path);
        // Blocks are made only for cards that begin to show, so folded files cost no line layout.
        // An unfolded card whose diff is not known yet stays at header height until diffArrived.
        if (u > 0 && !c.block && c.counted)
            c.block = std::make_unique<DiffView::Block>(DiffView::block(DiffText::kept(c.diff), kDiffLines));
        c.top = y;
        // For a diff 100 high that is half unfolded: 40 + 0.5 * (100 + 8) = 94.
        c.height = kHeader + (c.block ? u * (DiffView::height(*c.block) + kDiffPad) : 0);
        // The gap goes between cards and not after the last: two folded ones take 40 + 8 + 40 =
        // 88.
        y += c.height + (i + 1 < cards_.size() ? kSpacing : 0);
    }
    height_ = y;
    updateGeometry();
    update();
}

QSize ChangesList::sizeHint() const {
    // Rounded up so that the last card's lower edge is not cut.
    return QSize(300, int(std::ceil(height_)));
}

QSize ChangesList::minimumSizeHint() const {
    return QSize(0, int(std::ceil(height_)));
}

void ChangesList::resizeEvent(QResizeEvent*) {
    // A wider list has less to scroll, so an old offset could lie past the new end. The width is
    // the one diffRect gives.
    for (Card& c : cards_)
        if (c.block) c.scroll = std::clamp<qreal>(c.scroll, 0, DiffView::maxScroll(*c.block, width() - 2 * kDiffPad));
}

QRectF ChangesList::headerRect(int i) const {
    // A bad index gives a null rectangle, which contains no point and which discardRect tests for.
    if (i < 0 || i >= int(cards_.size())) return {};
    return QRectF(0, cards_[i].top, width(), kHeader);
}

QRectF ChangesList::discardRect(int i) const {
    const QRectF h = headerRect(i);
    if (h.isNull()) return {};
    // In a list 300 wide the button's left edge is 300 - 12 - 24 = 264, and its top is 8 below the
    // card's.
    return QRectF(h.right() - kPadX - kDiscard, h.center().y() - kDiscard / 2, kDiscard, kDiscard);
}

QRectF ChangesList::diffRect(int i) const {
    if (i < 0 || i >= int(cards_.size()) || !cards_[i].block) return {};
    const Card& c = cards_[i];
    // This is the diff's full height even midway through a fold, so painting clips it to the card
    // and the wheel handler looks up the card first.
    return QRectF(kDiffPad, c.top + kHeader, width() - 2 * kDiffPad, DiffView::height(*c.block));
}

std::optional<DiffText::Stat> ChangesList::stat(int i) const {
    // The index must be valid here and in block(); neither checks it.
    if (!cards_[i].counted) return std::nullopt;
    return cards_[i].stat;
}

bool ChangesList::counted() const {
    // An empty list counts as counted.
    return std::all_of(cards_.begin(), cards_.end(), [](const Card& c) { return c.counted; });
}

const DiffView::Block* ChangesList::block(int i) const {
    // Null until the card is first unfolded. The pointer holds only until a new diff replaces the
    // block or the card goes.
    return cards_[i].block.get();
}

int ChangesList::cardAt(const QPointF& p) const {
    for (size_t i = 0; i < cards_.size(); ++i)
        if (p.y() >= cards_[i].top && p.y() < cards_[i].top + cards_[i].height) return int(i);
    return -1;
}

void ChangesList::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF clip = e->rect();
    const QFont pathFont = Font::mono(kPathFont);
    const QFont countFont = Font::mono(kCountFont);
    const QFontMetricsF pm(pathFont), cm(countFont);
    for (size_t i = 0; i < cards_.size(); ++i) {
        const Card& c = cards_[i];
        const QRectF card(0, c.top, width(), c.height);
        // Tops grow with the index, so cards above the exposed area are skipped and the first one
        // below it ends the loop.
        if (card.bottom() < clip.top()) continue;
        if (card.top() > clip.bottom()) break;
        QPainterPath shape;
        // The half pixel inset centres the one pixel outline on whole pixels and keeps it inside
        // the card.
        shape.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        p.fillPath(shape, T::bg());
        p.setPen(QPen(showsRing() && int(i) == current_ ? T::fg() : T::line(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);

        const QRectF h = headerRect(int(i));
        const bool open = open_.contains(c.change.path);
        qreal x = h.left() + kPadX;
        const qreal cy = h.center().y();
        Icon::paint(p, QRectF(x, cy - kChevron / 2, kChevron, kChevron), open ? Ph::caretDown : Ph::caretRight,
                    PhWeight::regular, T::muted());
        x += kChevron + kGap;
        Ph kind = Ph::fileCode;
        QColor kindColor = T::muted();
        // No content now means the file is deleted, and no original means it is new. Deletion is
        // tested first, so it wins if both are absent.
        if (!c.change.content) {
            kind = Ph::trash;
            kindColor = T::danger();
        } else if (!c.change.original) {
            kind = Ph::filePlus;
        }
        Icon::paint(p, QRectF(x, cy - kKindIcon / 2, kKindIcon, kKindIcon), kind, PhWeight::regular, kindColor);
        x += kKindIcon + kGap;

        const QRectF discard = discardRect(int(i));
        if (int(i) == hover_ && hoverDiscard_) {
            QPainterPath wash;
            wash.addRoundedRect(discard, 6, 6);
            p.fillPath(wash, T::accent());
        }
        Icon::paint(p,
                    QRectF(discard.center().x() - kDiscardIcon / 2, discard.center().y() - kDiscardIcon / 2,
                           kDiscardIcon, kDiscardIcon),
                    Ph::x, PhWeight::regular, T::muted());
        // The header fills from both ends and the path gets what is left. In a list 300 wide the
        // path starts at 12 + 12 + 8 + 15 + 8 = 55 and this edge is 264 - 8 = 256, so without
        // counts the path has 256 - 8 - 55 = 193.
        qreal right = discard.left() - kGap;
        if (c.counted) {
            const QString plus = QStringLiteral("+%1").arg(c.stat.added);
            const QString minus = QStringLiteral("\u2212%1").arg(c.stat.removed);
            const qreal mw = cm.horizontalAdvance(minus), pw = cm.horizontalAdvance(plus);
            p.setFont(countFont);
            p.setPen(T::danger());
            DrawnText::line(p, QRectF(right - mw, h.top(), mw + 1, h.height()), Qt::AlignLeft | Qt::AlignVCenter, minus);
            right -= mw + kGap;
            p.setPen(T::success());
            DrawnText::line(p, QRectF(right - pw, h.top(), pw + 1, h.height()), Qt::AlignLeft | Qt::AlignVCenter, plus);
            right -= pw + kGap;
        }
        // The path is the agent's text: painted plain, its start cut so the
        // file name stays readable.
        const qreal room = std::max<qreal>(0, right - kGap - x);
        p.setFont(pathFont);
        p.setPen(T::fg());
        DrawnText::line(p, QRectF(x, h.top(), room, h.height()), Qt::AlignLeft | Qt::AlignVCenter, c.change.path,
                        TextFit::elide, Qt::ElideLeft);

        // A folded card may still hold its block, so the height decides whether there is a diff to
        // paint.
        if (c.block && c.height > kHeader) {
            p.save();
            p.setClipRect(card.adjusted(0, kHeader, 0, 0), Qt::IntersectClip);
            DiffView::paint(p, diffRect(int(i)), *c.block, c.scroll, clip);
            p.restore();
        }
    }
}

void ChangesList::toggle(int i) {
    const QString path = cards_[i].change.path;
    const bool opening = !open_.contains(path);
    // Must come before open_ changes: a new animation starts from the state open_ holds, and one
    // made afterwards would already stand at its goal and show no motion.
    Anim& a = fold(path);
    if (opening)
        open_.insert(path);
    else
        open_.remove(path);
    a.to(opening ? 1 : 0, kFoldSeconds, Curve::standard());
    // Repaints at once, so the caret turns without waiting for the first animation step.
    relayout();
    PaintedRows::rowOpened(this, i);
}

void ChangesList::mousePressEvent(QMouseEvent* e) {
    // A pointer press hides the ring the keyboard brought up.
    if (keyboardFocus_) {
        keyboardFocus_ = false;
        update();
    }
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    const int i = cardAt(e->position());
    // Only a press on a header can become a click; one on the diff just makes that card current.
    pressed_ = i >= 0 && headerRect(i).contains(e->position()) ? i : -1;
    pressedDiscard_ = pressed_ >= 0 && discardRect(pressed_).contains(e->position());
    if (i >= 0) current_ = i;
}

void ChangesList::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    // The press is copied and cleared before anything acts on it, since the discard callback may
    // lead to setChanges and new cards.
    const int i = pressed_;
    const bool onDiscard = pressedDiscard_;
    pressed_ = -1;
    pressedDiscard_ = false;
    // The release must land on the header where the press began, else the click is dropped.
    if (i < 0 || i >= int(cards_.size()) || !headerRect(i).contains(e->position())) return;
    if (onDiscard) {
        // The discard button acts alone: the card neither folds nor unfolds.
        if (discardRect(i).contains(e->position()) && discard_) discard_(cards_[i].change.path);
        return;
    }
    toggle(i);
}

void ChangesList::mouseMoveEvent(QMouseEvent* e) {
    const int i = cardAt(e->position());
    const bool onHeader = i >= 0 && headerRect(i).contains(e->position());
    const bool onDiscard = onHeader && discardRect(i).contains(e->position());
    // Repaints only when the hovered header or button changes, not on each move.
    if ((onHeader ? i : -1) != hover_ || onDiscard != hoverDiscard_) {
        hover_ = onHeader ? i : -1;
        hoverDiscard_ = onDiscard;
        update();
    }
    setCursor(onHeader ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ChangesList::leaveEvent(QEvent*) {
    hover_ = -1;
    hoverDiscard_ = false;
    update();
}

void ChangesList::wheelEvent(QWheelEvent* e) {
    const int i = cardAt(e->position());
    // Touchpads give pixels and wheels give angles; with Shift held, a vertical wheel scrolls
    // sideways. One notch of -120 gives dx = -40, which moves the diff 40 further along.
    qreal dx = e->pixelDelta().x();
    if (dx == 0) dx = e->angleDelta().x() / 120.0 * kChangesWheelStep;
    if (dx == 0 && (e->modifiers() & Qt::ShiftModifier)) dx = e->angleDelta().y() / 120.0 * kChangesWheelStep;
    // Ignored events go on to the parent, so plain vertical scrolling over the cards still moves
    // the sheet.
    if (i < 0 || dx == 0 || !cards_[i].block || !diffRect(i).contains(e->position())) return e->ignore();
    Card& c = cards_[i];
    const qreal next = std::clamp<qreal>(c.scroll - dx, 0, DiffView::maxScroll(*c.block, diffRect(i).width()));
    // At either end of the diff the event is passed on as well.
    if (next == c.scroll) return e->ignore();
    c.scroll = next;
    update();
    e->accept();
}

void ChangesList::keyPressEvent(QKeyEvent* e) {
    if (cards_.empty()) return QWidget::keyPressEvent(e);
    switch (e->key()) {
        case Qt::Key_Down:
            // With no current card (-1), Down and Up both land on the first.
            setCurrent(std::min<int>(current_ + 1, int(cards_.size()) - 1));
            break;
        case Qt::Key_Up:
            setCurrent(std::max(current_ - 1, 0));
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (current_ >= 0) toggle(current_);
            break;
        case Qt::Key_Delete:
            // The ring is set before the callback, which may rebuild the list and change current_.
            // If the last card goes, setChanges moves current_ to the new last one.
            keyboardFocus_ = true;
            if (current_ >= 0 && discard_) discard_(cards_[current_].change.path);
            return;
        default:
            return QWidget::keyPressEvent(e);
    }
    // A key the list answers shows where the keyboard is.
    keyboardFocus_ = true;
    update();
}

void ChangesList::focusInEvent(QFocusEvent* e) {
    keyboardFocus_ = A11y::keyboardFocus(e->reason(), keyboardFocus_);
    QWidget::focusInEvent(e);
    // The keyboard lands on the first card at once.
    if (current_ < 0 && !cards_.empty()) current_ = 0;
    update();
    // Announced even when the index is unchanged, because the focus has only now come to the list.
    PaintedRows::currentChanged(this, current_);
}

void ChangesList::focusOutEvent(QFocusEvent* e) {
    // The ring depends on having focus, so it must be painted away.
    update();
    QWidget::focusOutEvent(e);
}

bool ChangesList::event(QEvent* e) {
    // One widget paints all the buttons, so the tip is chosen by position, and one left from a
    // button is hidden elsewhere.
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        const int i = cardAt(he->pos());
        if (i >= 0 && discardRect(i).contains(he->pos()))
            QToolTip::showText(he->globalPos(), discardTip(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

}  // namespace tavlen
