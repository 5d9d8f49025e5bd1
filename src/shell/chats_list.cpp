/*
 * Paints the header and the chat rows in one widget and turns pointer, key and menu input into
 * calls on the store. Clicks and keys do not edit the rows directly: the store changes, its
 * signals come back, and chatsChanged and the constructor's lambdas bring the rows, the keyboard's
 * place and the height up to date. Row geometry comes from rowRect, which painting, hit testing
 * and scrolling share. Row -1 stands for the header in the keyboard code and for no row in the
 * pointer code. Rows are matched across updates by key, because a chat's index may shift.
 */
#include "shell/chats_list.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QAccessible>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <utility>

#include "design/a11y.h"
#include "design/drawn_text.h"
#include "design/focus_ring.h"
#include "design/fonts.h"
#include "shell/chats_list_accessible.h"
#include "shell/rename_chat_sheet.h"
#include "design/icon.h"
#include "design/faint.h"
#include "design/menu_row.h"
#include "design/menus.h"
#include "design/shell_button.h"
#include "design/t.h"
#include "model/repeat_keys.h"
#include "state/store.h"

namespace tavlen {

namespace {
constexpr qreal kRowSpacing = 2;
constexpr qreal kDelete = 24;
constexpr double kToggle = 0.3;
constexpr qreal kChatMenuMinWidth = 180;
}  // namespace

// open_ starts at the store's state, so a new list stands folded or open at once, with no
// animation.
ChatsList::ChatsList(Store& store, Menus& menus, bool big, QWidget* parent)
    : QWidget(parent), store_(store), menus_(&menus), big_(big), open_(this, store.chatsOpen() ? 1 : 0) {
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    A11y::install();
    ChatsListAccessible::install();
    setAccessibleName(QStringLiteral("Чаты"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    open_.onStep([this] { updateGeometry(); });
    open_.onDone([this] { updateGeometry(); });
    connect(&store_, &Store::chatsOpenChanged, this, [this] {
        open_.to(store_.chatsOpen() ? 1 : 0, kToggle, Curve::standard());
        updateGeometry();
    });
    // This connection must come before the loop below: slots run in the order they were connected,
    // and chatsChanged needs the old keyRow_ to find the keyboard's chat before the lambda clamps
    // it.
    connect(&store_, &Store::chatsChanged, this, &ChatsList::chatsChanged);
    chatsChanged();
    for (auto signal : {&Store::chatsChanged, &Store::pageChanged, &Store::selectionChanged})
        connect(&store_, signal, this, [this] {
            // Row numbers may now mean other chats, so the hover is dropped until the pointer
            // moves again.
            hoverRow_ = -1;
            keyRow_ = std::min(keyRow_, rowCount() - 1);
            updateGeometry();
            update();
        });
}

ChatsList::~ChatsList() {
    // Only this list's own menu is closed; one opened elsewhere through the same Menus has another
    // id and stays.
    if (menuOpen()) menus_->close();
}

bool ChatsList::menuOpen() const {
    return menus_ && !menuId_.isNull() && menus_->current() && menus_->current()->id == menuId_;
}

// The height follows the fold: three rows at the small size take 28 + 3 * 38 = 142 when open, 85
// when half open and 28 when folded.
QSize ChatsList::sizeHint() const {
    const qreal rows = store_.chats().size() * (rowHeight() + kRowSpacing);
    return QSizeF(200, headerHeight() + rows * open_.value()).toSize();
}

// Gives the row's place in the fully open list, whatever open_ is at the moment; the index is not
// checked.
QRectF ChatsList::rowRect(int index) const {
    return QRectF(0, headerHeight() + kRowSpacing + index * (rowHeight() + kRowSpacing), width(), rowHeight());
}

QRectF ChatsList::deleteRect(int index) const {
    const QRectF r = rowRect(index);
    return QRectF(r.right() - 4 - kDelete, r.center().y() - kDelete / 2, kDelete, kDelete);
}

// The division finds the slot, and rowRect then rejects the gap below the row: at the small size y
// = 67 gives slot 0, but row 0 spans 30 to 66, so the answer is -1. Once the store says the list
// is folded no row is hit, even while the animation still shows some.
int ChatsList::rowAt(const QPointF& pos) const {
    if (!store_.chatsOpen() || pos.y() < headerHeight() + kRowSpacing) return -1;
    const int i = int((pos.y() - headerHeight() - kRowSpacing) / (rowHeight() + kRowSpacing));
    if (i < 0 || i >= store_.chats().size() || !rowRect(i).contains(pos)) return -1;
    return i;
}

bool ChatsList::active(const ChatMeta& chat) const {
    return store_.page() == Page::code && store_.selection() == chat.id;
}

void ChatsList::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal hh = headerHeight();

    // Header: "Чаты" and a chevron that turns as the list opens.
    const QFont hf = Font::inter(big_ ? 13 : 12, QFont::Medium);
    p.setFont(hf);
    p.setPen(T::muted());
    const QFontMetricsF hm(hf);
    const qreal tw = hm.horizontalAdvance("Чаты");
    DrawnText::line(p, QRectF(10, 0, tw + 1, hh), Qt::AlignVCenter | Qt::AlignLeft, "Чаты");
    p.save();
    p.translate(10 + tw + 6 + 6, hh / 2);
    // The caret points right when folded, at -90 degrees, and down when open.
    p.rotate(-90 * (1 - open_.value()));
    Icon::paint(p, QRectF(-6, -6, 12, 12), Ph::caretDown, PhWeight::regular, T::muted());
    p.restore();

    const qreal progress = open_.value();
    // The header can hold the keyboard while the list is folded, so the ring is still drawn.
    if (progress <= 0) return paintFocus(p);
    p.setOpacity(progress);
    const QList<ChatMeta>& chats = store_.chats();
    const qreal step = rowHeight() + kRowSpacing;
    // Only rows near the repaint area are drawn, with one spare at each end to cover rounding and
    // the gap under the header: a strip from y = 200 to 399 at the small size gives rows 3 to 10.
    const int first = std::max(0, int((e->rect().top() - hh) / step) - 1);
    const int last = std::min<int>(chats.size() - 1, int((e->rect().bottom() - hh) / step) + 1);
    const QFont tf = Font::inter(big_ ? 15 : 13.5);
    const QFontMetricsF tm(tf);
    for (int i = first; i <= last; ++i) {
        const ChatMeta& chat = chats[i];
        const QRectF r = rowRect(i);
        const bool on = active(chat);
        const bool hovered = i == hoverRow_;
        const qreal h = hovered ? rowHover_.value() : 0;
        QPainterPath path;
        path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        if (on) {
            p.fillPath(path, faint(0.06));
            p.setPen(QPen(T::line(), 1));
            p.drawPath(path);
        } else if (h > 0) {
            p.fillPath(path, faint(0.04 * h));
        }
        qreal right = r.right() - 4;
        if (hovered) {
            const QRectF d = deleteRect(i);
            p.save();
            // setOpacity replaces the painter's value instead of multiplying it, so the list's own
            // fade is worked in here: half open and half hovered gives 0.25.
            p.setOpacity(progress * h);
            if (hoverDelete_) {
                QPainterPath dp;
                dp.addRoundedRect(d, 6, 6);
                p.fillPath(dp, faint(0.06));
            }
            Icon::paint(p, QRectF(d.center().x() - 7, d.center().y() - 7, 14, 14), Ph::trash, PhWeight::regular,
                        T::muted());
            p.restore();
            // The title gives up the button's space: in a row 240 wide its right limit moves from
            // 236 to 208.
            right = d.left() - 4;
        }
        // Outside text: drawn as plain text, one line, cut at the end.
        const QString line = shownTitle(chat.title);
        p.setFont(tf);
        p.setPen(on || hovered ? T::fg() : T::muted());
        const qreal x = r.left() + 10;
        DrawnText::line(p, QRectF(x, r.top(), std::max<qreal>(0, right - x), r.height()),
                        Qt::AlignVCenter | Qt::AlignLeft, line, TextFit::elide);
    }
    // The ring is drawn at full strength instead of fading with the rows.
    p.setOpacity(1);
    paintFocus(p);
}

// The keyboard's place: a ring in the focus colour, for keyboard focus only.
void ChatsList::paintFocus(QPainter& p) const {
    if (!hasFocus() || !keyboardFocus_) return;
    const QRectF r = keyRow_ < 0 ? QRectF(0, 0, width(), headerHeight()) : rowRect(keyRow_);
    FocusRing::paint(p, r.adjusted(1, 1, -1, -1), 10);
}

int ChatsList::rowCount() const {
    return store_.chatsOpen() ? int(store_.chats().size()) : 0;
}

QString ChatsList::shownTitle(const QString& title) {
    const QString shown = ChatMeta::shownTitle(title);
    return shown.isEmpty() ? QStringLiteral("Новый чат") : shown;
}

QString ChatsList::rowTitle(int index) const {
    if (index < 0) return QStringLiteral("Чаты");
    if (index >= store_.chats().size()) return {};
    return shownTitle(store_.chats()[index].title);
}

QString ChatsList::rowId(int index) const {
    return index >= 0 && index < store_.chats().size() ? store_.chats()[index].id : QString();
}

namespace {
QStringList chatKeys(const QList<ChatMeta>& chats) {
    QStringList ids;
    ids.reserve(chats.size());
    for (const ChatMeta& c : chats) ids << c.id;
    return RepeatKeys::of(ids);
}
}  // namespace

QString ChatsList::rowKey(int index) const {
    const QList<ChatMeta>& chats = store_.chats();
    if (index < 0 || index >= chats.size()) return {};
    // The cached key serves only while the store still has the same id at this index; keys_ and
    // shown_ run in parallel.
    if (shown_.size() == chats.size() && shown_[index].id == chats[index].id) return keys_[index];
    // The store moved on before this list heard of it.
    return chatKeys(chats).value(index);
}

// Tries the cached index first and checks the hit against the store's current chats; on a miss it
// builds the keys afresh and searches them one by one. rowCount is 0 for a folded list, so any key
// then gives -1.
int ChatsList::rowOf(const QString& key) const {
    const QList<ChatMeta>& chats = store_.chats();
    const int shown = rowCount();
    const int i = rowIndex_.value(key, -1);
    if (i >= 0 && i < shown && chats[i].id == shown_[i].id && keys_[i] == key) return i;
    // The store moved on before this list heard of it.
    const QStringList now = chatKeys(chats);
    for (int k = 0; k < shown; ++k)
        if (now[k] == key) return k;
    return -1;
}

// Replaces the cached rows, then moves keyRow_. With chats A, B, C and the keyboard on B, a new
// chat in front moves it from row 1 to row 2; if B goes instead, it stays at row 1, which is now
// C.
void ChatsList::chatsChanged() {
    // Taken before keys_ is rebuilt, because the old row number says nothing about the new list.
    const QString keyed = keyRow_ >= 0 && keyRow_ < keys_.size() ? keys_[keyRow_] : QString();
    const QList<ChatMeta> before = std::exchange(shown_, store_.chats());
    keys_ = chatKeys(shown_);
    rowIndex_.clear();
    rowIndex_.reserve(shown_.size());
    for (int i = 0; i < shown_.size(); ++i) rowIndex_.insert(keys_[i], i);
    // The accessible side asks this list for its new rows, so shown_, keys_ and rowIndex_ must be
    // complete by now; the old chats go along for comparison.
    ChatsListAccessible::chatsChanged(this, before);
    if (keyed.isEmpty()) return;
    // The keyboard stays with its chat wherever the chat went. A chat that
    // is gone leaves it on the one that took its row, which a reader hears:
    // the focus did not move, so nothing else tells it.
    if (const int row = rowOf(keyed); row >= 0) {
        keyRow_ = row;
    } else {
        // When the last row went, this steps up to the new last one, or to -1, the header, when no
        // row is left.
        keyRow_ = std::min(keyRow_, rowCount() - 1);
        if (hasFocus()) A11y::focusItem(this, keyRow_ + 1);
    }
    update();
}

bool ChatsList::rowActive(int index) const {
    return index >= 0 && index < store_.chats().size() && active(store_.chats()[index]);
}

bool ChatsList::listOpen() const {
    return store_.chatsOpen();
}

void ChatsList::activate(int index) {
    if (index < 0) {
        store_.setChatsOpen(!store_.chatsOpen());
        return;
    }
    // rowCount is 0 while folded, so a row index left over from the open list opens nothing.
    if (index < rowCount()) store_.openChat(store_.chats()[index].id);
}

// Clamps, scrolls and announces even when the row stays the same, which focusInEvent relies on
// when focus arrives.
void ChatsList::moveKey(int row) {
    keyRow_ = std::clamp(row, -1, rowCount() - 1);
    // The sidebar scrolls to show the row the keyboard is on.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            const QRectF r = keyRow_ < 0 ? QRectF(0, 0, width(), headerHeight()) : rowRect(keyRow_);
            const QPoint c = mapTo(area->widget(), r.center().toPoint());
            // The margin is a full row height measured from the row's centre, so the row comes
            // into view with half a row beyond it: of 36 either way, a row 36 high takes 18
            // itself.
            area->ensureVisible(c.x(), c.y(), 0, int(r.height()));
            break;
        }
    // The reader counts the header as child 0, so row n is child n + 1.
    if (hasFocus()) A11y::focusItem(this, keyRow_ + 1);
    update();
}

void ChatsList::keyPressEvent(QKeyEvent* e) {
    // The keypad flag is let through so that the keypad's Enter works; with Shift, Ctrl or Alt
    // held, the key goes to the base class.
    if (e->modifiers() & ~Qt::KeypadModifier) return QWidget::keyPressEvent(e);
    // A key the list answers shows where the keyboard is, even when the
    // focus came without one (handed back after a click).
    const auto showRing = [this] {
        if (keyboardFocus_) return;
        keyboardFocus_ = true;
        update();
    };
    switch (e->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Menu:
            showRing();
            break;
        default:
            break;
    }
    switch (e->key()) {
        case Qt::Key_Up:
            // At the header, and likewise past the last row below, the key is ignored so that it
            // can travel on to the parent widget.
            if (keyRow_ < 0) return e->ignore();
            return moveKey(keyRow_ - 1);
        case Qt::Key_Down:
            if (keyRow_ + 1 >= rowCount()) return e->ignore();
            return moveKey(keyRow_ + 1);
        case Qt::Key_Home:
            return moveKey(-1);
        case Qt::Key_End:
            return moveKey(rowCount() - 1);
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            return activate(keyRow_);
        case Qt::Key_Menu:
            if (keyRow_ >= 0) {
                // The menu a secondary click on the row offers.
                const QPoint at = rowRect(keyRow_).center().toPoint();
                QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at));
                // Sent as an event so that the keyboard takes the same path as the pointer,
                // through contextMenuEvent.
                QCoreApplication::sendEvent(this, &menu);
            }
            return;
        default:
            QWidget::keyPressEvent(e);
    }
}

void ChatsList::focusInEvent(QFocusEvent* e) {
    keyboardFocus_ = A11y::keyboardFocus(e->reason(), keyboardFocus_);
    // The keyboard starts on the open chat when there is one.
    if (keyboardFocus_ && (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason)) {
        // Focus that arrives for another reason keeps its former row. If one chat is listed twice,
        // the later row wins.
        for (int i = 0; i < rowCount(); ++i)
            if (rowActive(i)) keyRow_ = i;
    }
    moveKey(keyRow_);
    QWidget::focusInEvent(e);
}

void ChatsList::focusOutEvent(QFocusEvent* e) {
    update();
    QWidget::focusOutEvent(e);
}

// rowHover_ is one fade shared by all rows, so it restarts from 0 when the row changes; moving
// onto the delete button of the same row leaves it running.
void ChatsList::setHover(int row, bool onDelete) {
    if (row == hoverRow_ && onDelete == hoverDelete_) return;
    if (row != hoverRow_) {
        rowHover_.set(0);
        if (row >= 0) rowHover_.to(1, 0.12, Curve::easeOut());
    }
    hoverRow_ = row;
    hoverDelete_ = onDelete;
    // Row is -1 both over the header and off the list, so the header is tested against the real
    // cursor position.
    setCursor(row >= 0 || QRectF(0, 0, width(), headerHeight()).contains(mapFromGlobal(QCursor::pos()))
                  ? Qt::PointingHandCursor
                  : Qt::ArrowCursor);
    if (row >= 0) setToolTip(onDelete ? QStringLiteral("Удалить чат") : QString());
    update();
}

void ChatsList::mouseMoveEvent(QMouseEvent* e) {
    const int row = rowAt(e->position());
    setHover(row, row >= 0 && deleteRect(row).contains(e->position()));
}

void ChatsList::leaveEvent(QEvent*) {
    setHover(-1, false);
}

void ChatsList::mousePressEvent(QMouseEvent* e) {
    // A pointer press hides the ring the keyboard brought up.
    if (keyboardFocus_) {
        keyboardFocus_ = false;
        update();
    }
    // A row's click counts only when press and release fall on the same row, so dragging off it
    // cancels the click.
    pressRow_ = e->button() == Qt::LeftButton ? rowAt(e->position()) : -1;
}

void ChatsList::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPointF pos = e->position();
    if (pos.y() < headerHeight()) {
        store_.setChatsOpen(!store_.chatsOpen());
        return;
    }
    const int row = rowAt(pos);
    if (row < 0 || row != pressRow_) return;
    // The id is copied first, as the call below may change the store's list.
    const QString id = store_.chats()[row].id;
    if (deleteRect(row).contains(pos))
        store_.deleteChat(id);
    else
        store_.openChat(id);
}

void ChatsList::contextMenuEvent(QContextMenuEvent* e) {
    const int row = rowAt(e->pos());
    if (row < 0) return;
    // The row a menu acts on is the list's place: the focus given back
    // after a rename lands on it, not on the header.
    keyRow_ = row;
    // From the keyboard the menu stands below the row; from the pointer, at it.
    const QPoint origin = mapTo(window(), QPoint(0, 0));
    const QRectF anchor = e->reason() == QContextMenuEvent::Keyboard ? rowRect(row).translated(origin)
                                                                     : QRectF(QPointF(e->pos() + origin), QSizeF(0, 0));
    openMenu(row, anchor);
}

void ChatsList::openMenu(int row, const QRectF& anchor) {
    if (!menus_) return;
    // The rows hold the chat's id, never the row's place: the list may
    // change while the menu is open. Rename opens its sheet over the window
    // that shows this list, so it outlives a rebuilt side panel.
    const QString id = store_.chats()[row].id;
    QPointer<ChatsList> self(this);
    // Rename needs the list itself, but delete needs only the store, so its action does not depend
    // on the list being alive.
    QPointer<Store> store(&store_);
    auto* box = new QWidget;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    MenuRow::Options rename;
    rename.icon = Ph::pencilSimple;
    lay->addWidget(new MenuRow(*menus_, QStringLiteral("Переименовать"), rename, [self, id] {
        if (self) RenameChatSheet::open(self->store_, self, id);
    }));
    MenuRow::Options remove;
    remove.icon = Ph::trash;
    remove.destructive = true;
    lay->addWidget(new MenuRow(*menus_, QStringLiteral("Удалить"), remove, [store, id] {
        if (store) store->deleteChat(id);
    }));
    MenuRequest request;
    request.id = QUuid::createUuid();
    request.anchor = anchor;
    request.side = MenuSide::below;
    request.minWidth = kChatMenuMinWidth;
    request.content = box;
    request.name = rowTitle(row);
    // Lets menuOpen and the destructor tell this menu from others; it is read before the request
    // is moved away.
    menuId_ = request.id;
    menus_->open(std::move(request));
}

}  // namespace tavlen
