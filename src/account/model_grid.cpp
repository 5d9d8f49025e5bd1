/*
 * Paints the model cards in one widget, grouped in sections, and handles pointer, keyboard and
 * screen reader access to them. setSections() flattens the sections into tiles_; layOut() works
 * out one band per section, and tileRect() and tileAt() convert between card indexes and positions
 * from those bands. Hover, press and keyboard state is held by card key rather than index, so it
 * can outlast a rebuild of the list. A choice goes to the store, and the selection changes here
 * when the store's modelChanged signal comes back.
 */
#include "account/model_grid.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "account/model_grid_accessible.h"
#include "design/a11y.h"
#include "design/auto_grid.h"
#include "design/breakpoints.h"
#include "design/fonts.h"
#include "design/logos.h"
#include "design/painted_keys.h"
#include "design/t.h"
#include "design/t_switch.h"
#include "design/text_block.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

namespace {
// The distance from the top of one row of cards to the top of the next.
constexpr qreal kTileStep = ModelTile::kHeight + ModelGrid::kGap;
constexpr double kPressSeconds = 0.15;
constexpr qreal kHeadLogoGap = 8;

// Rounds up: 7 cards in 3 columns take 3 rows, and 0 cards take none. columns must be at least 1.
int rowsOf(int count, int columns) {
    return (count + columns - 1) / columns;
}
}  // namespace

ModelGrid::ModelGrid(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    A11y::install();
    ModelGridAccessible::install();
    setAccessibleName(L("Available models"));
    setMouseTracking(true);
    // One Tab stop; the arrows move between the cards.
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    selectedId_ = store_.model();
    connect(&store_, &Store::modelChanged, this, &ModelGrid::modelChanged);
}

// Gives each card a key that is unique even when a model is listed more than once: the first card
// has the plain id, the second the id with "#1", the third with "#2". Hover and press survive if
// their key is still there and are cleared if it is not.
void ModelGrid::setSections(const QList<Section>& sections) {
    const QString hovered = hoverKey_;
    sections_ = sections;
    tiles_.clear();
    keyIndex_.clear();
    QHash<QString, int> seen;
    for (int s = 0; s < sections_.size(); ++s) {
        const QList<ModelInfo>& models = sections_[s].models;
        for (int i = 0; i < models.size(); ++i) {
            const int earlier = seen.value(models[i].id, 0);
            seen.insert(models[i].id, earlier + 1);
            QString key = models[i].id;
            if (earlier > 0) key += QLatin1Char('#') + QString::number(earlier);
            keyIndex_.insert(key, int(tiles_.size()));
            tiles_.append(Tile{ModelTile::data(models[i]), key, s, i});
        }
    }
    if (!keyIndex_.contains(hovered)) hoverKey_.clear();
    if (!keyIndex_.contains(pressedKey_)) pressedKey_.clear();
    // layOut() compares just the width and the column count, so without this reset new sections
    // would be placed with the old bands.
    laidWidth_ = -1;
    if (width() > 0) setMinimumHeight(heightForWidth(width()));
    updateGeometry();
    update();
    ModelGridAccessible::changed(this);
}

// The count follows the breakpoint width, not this widget's own width. That is why
// heightForWidth() ignores its argument and why a breakpoint change has to refresh the layout.
int ModelGrid::columns() const {
    return AutoGrid::columns(Breakpoints::of(this).width, kMaxColumns);
}

// Walks the sections from top to bottom and returns the total height; bands may be null when just
// the height is wanted. Five cards in 3 columns make 2 rows, which take 2 * kTileStep - kGap, as
// no gap follows the last row.
qreal ModelGrid::layOutAt(int columns, QList<Band>* bands) const {
    qreal y = 0;
    int first = 0;
    for (int s = 0; s < sections_.size(); ++s) {
        if (s > 0) y += kSectionGap;
        Band band;
        band.top = y;
        if (sections_[s].header) y += kHeadHeight + kGap;
        band.gridTop = y;
        band.first = first;
        band.count = int(sections_[s].models.size());
        const int rows = rowsOf(band.count, columns);
        if (rows > 0) y += rows * kTileStep - kGap;
        first += band.count;
        if (bands) bands->append(band);
    }
    return y;
}

// Runs before anything reads bands_, colWidth_ or laidColumns_, and does nothing while width and
// column count are unchanged. bands_ holds one entry per section in the same order, so a tile's
// section is also its band's index.
void ModelGrid::layOut() const {
    const int n = columns();
    const qreal w = width();
    if (w == laidWidth_ && n == laidColumns_) return;
    laidWidth_ = w;
    laidColumns_ = n;
    // The n - 1 gaps are taken off before the width is split; a width too small for the gaps gives
    // 0, not a negative column.
    colWidth_ = std::max<qreal>(0, (w - kGap * (n - 1)) / n);
    bands_.clear();
    layOutAt(n, &bands_);
}

int ModelGrid::heightForWidth(int width) const {
    (void)width;
    return int(std::ceil(layOutAt(columns(), nullptr)));
}

QSize ModelGrid::sizeHint() const {
    return QSize(800, heightForWidth(800));
}

QSize ModelGrid::minimumSizeHint() const {
    return QSize(0, 0);
}

// An index out of range gives an empty rectangle, which callers can pass to update() or test for a
// hit without checking. In 3 columns slot 7 is row 2, column 1, both counted from 0.
QRectF ModelGrid::tileRect(int index) const {
    if (index < 0 || index >= tiles_.size()) return {};
    layOut();
    const Tile& t = tiles_[index];
    const Band& band = bands_[t.section];
    const int row = t.slot / laidColumns_, col = t.slot % laidColumns_;
    // Whole pixels, so the cards' edges stay sharp; the columns share the
    // rounding.
    const qreal left = std::round(col * (colWidth_ + kGap));
    const qreal right = std::round(col * (colWidth_ + kGap) + colWidth_);
    return QRectF(left, band.gridTop + row * kTileStep, right - left, ModelTile::kHeight);
}

QRectF ModelGrid::headRect(int s) const {
    if (s < 0 || s >= sections_.size() || !sections_[s].header) return {};
    layOut();
    return QRectF(0, bands_[s].top, width(), kHeadHeight);
}

// Finds the row and column by division, then confirms with tileRect(), since the division also
// counts the gaps as part of a card. A point on a header, in a gap or on the empty end of a last
// row gives -1.
int ModelGrid::tileAt(const QPointF& pos) const {
    layOut();
    for (const Band& band : std::as_const(bands_)) {
        if (pos.y() < band.gridTop) continue;
        const int rows = rowsOf(band.count, laidColumns_);
        if (pos.y() >= band.gridTop + rows * kTileStep) continue;
        const int row = int((pos.y() - band.gridTop) / kTileStep);
        // Points past the last column are pulled into it here and turned down by the rectangle
        // test below.
        const int col = std::clamp(int(pos.x() / (colWidth_ + kGap)), 0, laidColumns_ - 1);
        const int slot = row * laidColumns_ + col;
        if (slot >= band.count) return -1;
        const int index = band.first + slot;
        return tileRect(index).contains(pos) ? index : -1;
    }
    return -1;
}

// Compares ids, not keys, so a model listed twice shows both of its cards as selected.
bool ModelGrid::selected(int index) const {
    return index >= 0 && index < tiles_.size() && tiles_[index].data.model.id == selectedId_;
}

QString ModelGrid::accessibleName(int index) const {
    if (index < 0 || index >= tiles_.size()) return {};
    // What a press does is what the card's button says: choose, or chosen.
    const QString& name = tiles_[index].data.name;
    return selected(index) ? name + QStringLiteral(", ") + L("Selected") : A11y::inRow(L("Use"), name);
}

QString ModelGrid::accessibleDescription(int index) const {
    if (index < 0 || index >= tiles_.size()) return {};
    // The id and every price multiplier the card paints, the cache write's too.
    // The vendor's header line, where its section has one, comes first: it
    // is painted once over the cards and read with each.
    const Tile& t = tiles_[index];
    const ModelTile::Data& d = t.data;
    QString prices = ModelTile::multipliersTip(d.model);
    // The fourth multiplier is there only for some models, so the size is checked before it is
    // read.
    if (d.mults.size() > 3) prices += QStringLiteral(" \u00B7 ") + L("cache: write") + QLatin1Char(' ') + d.mults[3].text;
    QString out = d.model.shownId() + QStringLiteral(" \u00B7 ") + prices;
    if (t.section >= 0 && t.section < sections_.size() && sections_[t.section].header)
        out = sections_[t.section].title + QStringLiteral(": ") + out;
    return out;
}

// Does not touch selectedId_; modelChanged() updates it when the store reports the change, so a
// change made elsewhere takes the same path.
void ModelGrid::choose(int index) {
    if (index >= 0 && index < tiles_.size()) store_.setModel(tiles_[index].data.model.id);
}

void ModelGrid::modelChanged() {
    const QString now = store_.model();
    if (now == selectedId_) return;
    // The id just left is kept because its card's switch has to move back while the new one moves
    // on.
    wasSelectedId_ = selectedId_;
    selectedId_ = now;
    // The switches of the card left and the card chosen move on a spring.
    switch_.set(0);
    switch_.to(1, TSwitch::spring());
    update();
    ModelGridAccessible::selectionChanged(this, wasSelectedId_, selectedId_);
}

ModelTile::Look ModelGrid::lookOf(int index) const {
    const Tile& t = tiles_[index];
    ModelTile::Look look;
    const QString& id = t.data.model.id;
    look.selected = id == selectedId_;
    // One value drives both switches: at 0.3 the chosen card's stands at 0.3 and the one left at
    // 0.7. Other cards stay at 0.
    look.switchAt = look.selected ? switch_.value() : id == wasSelectedId_ ? 1 - switch_.value() : 0;
    // Hover is tested first, so a card entered again while it was still fading is drawn as
    // hovered.
    if (t.key == hoverKey_) {
        look.hovered = true;
        look.glow = look.turn = hoverIn_.value();
        look.spot = spot_;
    } else if (t.key == leavingKey_) {
        look.glow = glowOut_.value();
        look.turn = turnOut_.value();
        look.spot = leavingSpot_;
    }
    if (t.key == pressedKey_) look.press = press_.value();
    look.focusRing = focusRingShown() && t.key == keyKey_;
    return look;
}

void ModelGrid::paintEvent(QPaintEvent* e) {
    layOut();
    QPainter p(this);
    const QRectF area = e->rect();
    for (int s = 0; s < bands_.size(); ++s) {
        const Band& band = bands_[s];
        const int rows = rowsOf(band.count, laidColumns_);
        // Counts the gap after the last row too, so a band is at worst painted when it was not
        // needed, never skipped when it was.
        const qreal bottom = band.gridTop + rows * kTileStep;
        if (bottom < area.top() || band.top > area.bottom()) continue;
        if (sections_[s].header) {
            const QRectF head = headRect(s);
            const QRectF logo(head.left(), head.center().y() - kHeadLogo / 2, kHeadLogo, kHeadLogo);
            p.setRenderHint(QPainter::Antialiasing);
            Logos::paintProvider(p, logo, sections_[s].id, T::muted());
            TextBlock::paint(p, head.adjusted(kHeadLogo + kHeadLogoGap, 0, 0, 0), sections_[s].title,
                             Font::inter(kHeadFont, QFont::Medium), T::muted(), 0, Qt::AlignLeft, true);
        }
        // Limits painting to the rows the exposed area touches. An area that starts above the
        // cards gives a negative row, raised to 0; a section with no cards gets a last row of -1
        // and the loop does not run.
        const int firstRow = std::max(0, int((area.top() - band.gridTop) / kTileStep));
        const int lastRow = std::min(rows - 1, int((area.bottom() - band.gridTop) / kTileStep));
        for (int row = firstRow; row <= lastRow; ++row)
            for (int col = 0; col < laidColumns_; ++col) {
                const int slot = row * laidColumns_ + col;
                if (slot >= band.count) break;
                const int index = band.first + slot;
                ModelTile::paint(p, tileRect(index), tiles_[index].data, lookOf(index));
            }
    }
}

bool ModelGrid::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::Resize:
            // The height is set only when it differs, so a resize that keeps the same rows does
            // not ask for a new layout.
            if (const int want = heightForWidth(width()); minimumHeight() != want) setMinimumHeight(want);
            break;
        case QEvent::ToolTip: {
            // The multiplier row explains itself; the rest of a card says nothing.
            auto* help = static_cast<QHelpEvent*>(e);
            const int index = tileAt(help->pos());
            // Off a card the rectangle is empty and contains no point, so the tip is hidden.
            const QRectF row = index >= 0 ? ModelTile::multipliersRect(tileRect(index), tiles_[index].data) : QRectF();
            if (row.contains(help->pos()))
                QToolTip::showText(help->globalPos(), ModelTile::multipliersTip(tiles_[index].data.model), this,
                                   row.toAlignedRect());
            else
                QToolTip::hideText();
            return true;
        }
        default:
            if (e->type() == Breakpoints::changeEvent()) {
                laidWidth_ = -1;
                if (width() > 0) setMinimumHeight(heightForWidth(width()));
                updateGeometry();
                update();
            }
    }
    return QWidget::event(e);
}

// Called for each pointer move, and with -1 when the pointer leaves. A change of card starts the
// fades; a move within a card just shifts the spot. One leaving card is remembered, so moving on
// quickly ends the fade of the card before it.
void ModelGrid::setHover(int index, const QPointF& pos) {
    const QString key = index >= 0 ? tiles_[index].key : QString();
    if (key != hoverKey_) {
        if (!hoverKey_.isEmpty()) {
            leavingKey_ = hoverKey_;
            leavingSpot_ = spot_;
            // Both fades start from how far the hover had come, so a card left at 0.4 fades from
            // 0.4 without a jump. They must read hoverIn_ before it is reset below, just as
            // leavingSpot_ must be taken before spot_ moves to the new card.
            glowOut_.set(hoverIn_.value());
            glowOut_.to(0, ModelTile::kHoverOut, Curve::easeOut());
            turnOut_.set(hoverIn_.value());
            turnOut_.to(0, ModelTile::kHoverChange, Curve::easeOut());
            update(tileRect(indexOf(leavingKey_)).toAlignedRect());
        }
        hoverKey_ = key;
        hoverIn_.set(0);
        if (!key.isEmpty()) hoverIn_.to(1, ModelTile::kHoverChange, Curve::easeOut());
        setCursor(key.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
    if (index >= 0) {
        spot_ = ModelTile::spotAt(tileRect(index), pos);
        update(tileRect(index).toAlignedRect());
    }
    // A held card shrinks only while the pointer is on it.
    if (!pressedKey_.isEmpty()) press_.to(key == pressedKey_ ? ModelTile::kPressScale : 1, kPressSeconds,
                                          Curve::easeOut());
}

void ModelGrid::mouseMoveEvent(QMouseEvent* e) {
    setHover(tileAt(e->position()), e->position());
}

void ModelGrid::leaveEvent(QEvent* e) {
    setHover(-1, {});
    QWidget::leaveEvent(e);
}

void ModelGrid::mousePressEvent(QMouseEvent* e) {
    // A pointer press hides the ring the keyboard brought up.
    if (keyboardFocus_) {
        keyboardFocus_ = false;
        update();
    }
    // Other buttons and presses between cards go to the base class and leave pressedKey_ alone.
    const int index = e->button() == Qt::LeftButton ? tileAt(e->position()) : -1;
    if (index < 0) return QWidget::mousePressEvent(e);
    pressedKey_ = tiles_[index].key;
    press_.to(ModelTile::kPressScale, kPressSeconds, Curve::easeOut());
    update(tileRect(index).toAlignedRect());
}

void ModelGrid::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || pressedKey_.isEmpty()) return QWidget::mouseReleaseEvent(e);
    // The press is cleared before the choice is made. A card is chosen only if the button comes up
    // on the card where it went down, compared by key because the sections may have been replaced
    // in between.
    const QString pressed = std::exchange(pressedKey_, QString());
    press_.to(1, kPressSeconds, Curve::easeOut());
    const int index = tileAt(e->position());
    update();
    if (index >= 0 && tiles_[index].key == pressed) choose(index);
}

void ModelGrid::showRing() {
    if (keyboardFocus_) return;
    keyboardFocus_ = true;
    update();
}

// Returns the card `rows` rows away in the same column, or -1 past the first or last section.
// index must be valid. With 3 columns and 5 cards, one step down from slot 2 aims at slot 5, which
// does not exist, and lands on slot 4, the last card.
int ModelGrid::stepDown(int index, int rows) const {
    layOut();
    const int n = laidColumns_;
    const Tile& t = tiles_[index];
    const Band& band = bands_[t.section];
    const int row = t.slot / n, col = t.slot % n;
    const int next = row + rows;
    if (next >= 0 && next < rowsOf(band.count, n)) return band.first + std::min(next * n + col, band.count - 1);
    // Past the section's edge: the nearest row of the section beside it.
    const int s = t.section + (rows > 0 ? 1 : -1);
    if (s < 0 || s >= bands_.size()) return -1;
    const Band& other = bands_[s];
    // Going down enters the next section at its first row, going up enters the previous one at its
    // last. Rows left over from a longer step are dropped.
    const int otherRow = rows > 0 ? 0 : rowsOf(other.count, n) - 1;
    return other.first + std::min(otherRow * n + col, other.count - 1);
}

void ModelGrid::moveKey(int index) {
    // Also covers an empty grid, where focusInEvent() asks for card 0.
    if (index < 0 || index >= tiles_.size()) return;
    keyKey_ = tiles_[index].key;
    // The page scrolls to show the card the keyboard is on.
    PaintedKeys::movedTo(this, index, tileRect(index), 8);
    update();
}

void ModelGrid::keyPressEvent(QKeyEvent* e) {
    // Keys with modifiers are left to the page, except the keypad flag, which some platforms set
    // on the arrow keys.
    if ((e->modifiers() & ~Qt::KeypadModifier) || tiles_.isEmpty()) return QWidget::keyPressEvent(e);
    const int at = std::max(0, keyIndex());
    const PaintedKeys::Step step =
        PaintedKeys::step(e->key(), at, count(), [this](int from, int rows) { return stepDown(from, rows); });
    if (!step.handled) return QWidget::keyPressEvent(e);
    showRing();
    if (step.press) {
        // A held key chooses once; its repeats are swallowed, not passed on.
        if (!e->isAutoRepeat()) choose(at);
        return;
    }
    // At the grid's edge the key goes on to the page.
    if (step.next < 0) return e->ignore();
    moveKey(step.next);
}

void ModelGrid::focusInEvent(QFocusEvent* e) {
    keyboardFocus_ = A11y::keyboardFocus(e->reason(), keyboardFocus_);
    // Arriving by Tab the keyboard lands on the chat model's card, which a
    // click may have changed since it was last here; otherwise it stays on
    // its card, and starts on the chosen one, else on the first.
    int chosen = -1;
    // Stops at the first selected card, which matters when a model is listed more than once.
    for (int i = 0; i < tiles_.size() && chosen < 0; ++i)
        if (selected(i)) chosen = i;
    const bool byTab = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    int start = keyIndex();
    if (chosen >= 0 && (byTab || start < 0)) start = chosen;
    moveKey(std::max(0, start));
    QWidget::focusInEvent(e);
}

void ModelGrid::focusOutEvent(QFocusEvent* e) {
    // Repaints so the focus ring can go. keyKey_ is kept, so focus that returns other than by Tab
    // finds the same card.
    update();
    QWidget::focusOutEvent(e);
}

}  // namespace tavlen
