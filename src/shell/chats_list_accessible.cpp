/*
 * Presents the painted chat list to a screen reader as a list whose child 0 is the header and
 * whose child n + 1 is row n. Qt gets the list's interface from the installed factory, and that
 * interface makes child items on demand and keeps them in children_ by key. An item stores only
 * its key and asks the list for its row at each call, so it follows a chat that moves. When the
 * chats change, ChatsList calls chatsChanged, which compares the old rows with the new and sends
 * the events.
 */
#include "shell/chats_list_accessible.h"

#include <QHash>
#include <QSet>

#include "design/painted_item_accessible.h"
#include "model/repeat_keys.h"
#include "shell/chats_list.h"

namespace tavlen {

namespace {

// Set on the list once a reader has asked for its interface: before that
// nobody holds anything to tell about changes.
const char* const kChatsReaderSeen = "tavlenChatsReaderSeen";

// The prefix keeps the rows' entries in children_ apart from the header's, which has none.
QString chatItemKey(const QString& id) {
    return QStringLiteral("chat:") + id;
}

// One item: the header (a null key), else the row of the chat with this row
// key, wherever the list shows it now.
class ChatItemAccessible : public PaintedItemAccessible<ChatsList> {
public:
    ChatItemAccessible(ChatsList* list, QString id) : PaintedItemAccessible(list, pressAction()), id_(std::move(id)) {}

    // An item whose chat has gone, or whose list is folded, becomes invalid instead of pointing at
    // another row.
    bool isValid() const override { return owner_ && (header() || row() >= 0); }
    QString text(QAccessible::Text t) const override {
        if (!owner_ || t != QAccessible::Name) return {};
        if (header()) return owner_->rowTitle(-1);
        const int r = row();
        return r >= 0 ? owner_->rowTitle(r) : QString();
    }
    QRect rect() const override {
        if (!owner_) return {};
        const int r = header() ? -1 : row();
        if (!header() && r < 0) return {};
        const QRect local =
            r < 0 ? QRect(0, 0, owner_->width(), int(owner_->headerHeight())) : owner_->rowRect(r).toAlignedRect();
        return QRect(owner_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return header() ? QAccessible::Button : QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!owner_) return s;
        const int r = header() ? -1 : row();
        // A reader may still hold an item after its row has gone; it is then reported as
        // invisible, with no other state set.
        if (!header() && r < 0) {
            s.invisible = true;
            return s;
        }
        s.focusable = true;
        // For the header r is -1, the number keyRow also uses for it, so one comparison serves
        // both kinds.
        s.focused = owner_->hasFocus() && owner_->keyRow() == r;
        if (header()) {
            s.expandable = true;
            s.expanded = owner_->listOpen();
            s.collapsed = !s.expanded;
        } else {
            s.selectable = true;
            s.selected = owner_->rowActive(r);
        }
        return s;
    }

private:
    bool header() const { return id_.isNull(); }
    // The chat's row now, or -1 when the list does not show it.
    int row() const { return owner_ ? owner_->rowOf(id_) : -1; }
    void act() override {
        if (!owner_) return;
        if (header())
            owner_->activate(-1);
        else if (const int r = row(); r >= 0)
            owner_->activate(r);
    }

    QString id_;
};

QAccessibleInterface* chatsListFactory(const QString&, QObject* object) {
    // Qt asks about other objects too; null leaves them to the other factories and to its own
    // defaults.
    if (auto* list = qobject_cast<ChatsList*>(object)) return new ChatsListAccessible(list);
    return nullptr;
}

}  // namespace

ChatsListAccessible::ChatsListAccessible(ChatsList* list) : QAccessibleWidget(list, QAccessible::List) {
    list->setProperty(kChatsReaderSeen, true);
}

void ChatsListAccessible::install() {
    // The static initialiser runs once, so every new list can call install without registering the
    // factory again.
    static const bool once = (QAccessible::installFactory(chatsListFactory), true);
    (void)once;
}

ChatsList* ChatsListAccessible::list() const {
    return static_cast<ChatsList*>(widget());
}

int ChatsListAccessible::childCount() const {
    return 1 + list()->rowCount();
}

QAccessibleInterface* ChatsListAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    if (index == 0) return children_.get(QString(), [&] { return new ChatItemAccessible(list(), QString()); });
    // The row key is used and not the bare id, since two rows with the same id need separate
    // items.
    const QString key = list()->rowKey(index - 1);
    return children_.get(chatItemKey(key), [&] { return new ChatItemAccessible(list(), key); });
}

int ChatsListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const std::optional<QString> key = children_.keyOf(child);
    if (!key) return -1;
    if (key->isEmpty()) return 0;
    // Cuts off the five characters of the prefix to get the row key: "chat:42" becomes "42".
    const int row = list()->rowOf(key->mid(chatItemKey(QString()).size()));
    return row >= 0 ? row + 1 : -1;
}

QAccessibleInterface* ChatsListAccessible::childAt(int x, int y) const {
    const QPoint local = list()->mapFromGlobal(QPoint(x, y));
    if (local.y() >= 0 && local.y() < list()->headerHeight()) return child(0);
    const int row = list()->rowAt(local);
    // A gap between rows belongs to no child: rowAt gives -1 there and the result is null.
    return row >= 0 ? child(row + 1) : nullptr;
}

QAccessibleInterface* ChatsListAccessible::focusChild() const {
    return list()->hasFocus() ? child(list()->keyRow() + 1) : nullptr;
}

void ChatsListAccessible::chatsChanged(ChatsList* list, const QList<ChatMeta>& before) {
    // Without the check for the mark, the query below would create an interface nobody had asked
    // for, for instance while the list is still being constructed.
    if (!list || !QAccessible::isActive() || !list->property(kChatsReaderSeen).toBool()) return;
    if (auto* a = dynamic_cast<ChatsListAccessible*>(QAccessible::queryAccessibleInterface(list))) a->changed(before);
}

// Compares by key. When chats A, B become B, C, A is reported as destroyed if it had an item, B
// stays silent unless its shown title changed, and C is reported as created, as child 2. A chat
// that only moved sends no event.
void ChatsListAccessible::changed(const QList<ChatMeta>& before) {
    ChatsList* l = list();
    // A folded list shows no chats: there is nothing to tell.
    if (!l->listOpen()) return;
    QStringList beforeIds;
    beforeIds.reserve(before.size());
    for (const ChatMeta& c : before) beforeIds << c.id;
    const QStringList beforeKeys = RepeatKeys::of(beforeIds);
    QHash<QString, QString> oldTitles;
    oldTitles.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        oldTitles.insert(beforeKeys[i], ChatsList::shownTitle(before[i].title));
    QSet<QString> kept;
    for (int i = 0, n = l->rowCount(); i < n; ++i) kept.insert(l->rowKey(i));
    // The ones that went first, so that the places told for the new ones
    // hold when the reader applies them in order.
    for (const QString& was : beforeKeys) {
        if (kept.contains(was)) continue;
        const QString key = chatItemKey(was);
        // The event needs the item, so it goes out before drop. A chat whose item was never made
        // has nothing to report.
        if (QAccessibleInterface* item = children_.existing(key)) {
            QAccessibleEvent gone(item, QAccessible::ObjectDestroyed);
            QAccessible::updateAccessibility(&gone);
        }
        children_.drop(key);
    }
    for (int i = 0, n = l->rowCount(); i < n; ++i) {
        const QString id = l->rowKey(i);
        const auto was = oldTitles.constFind(id);
        if (was == oldTitles.constEnd()) {
            QAccessibleEvent created(child(i + 1), QAccessible::ObjectCreated);
            QAccessible::updateAccessibility(&created);
        } else if (*was != l->rowTitle(i)) {
            // Only an item already made is told; a row the reader never asked for gets its current
            // title when it is first read.
            if (QAccessibleInterface* item = children_.existing(chatItemKey(id))) {
                QAccessibleEvent renamed(item, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&renamed);
            }
        }
    }
}

}  // namespace tavlen
