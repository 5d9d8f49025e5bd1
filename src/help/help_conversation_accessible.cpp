/*
 * Offers the painted conversation to assistive technology as a list. A factory gives each
 * HelpConversation its interface, which numbers the children: the messages, then the reply under
 * way, then the viewport while the empty state shows. An item keeps an index and reads text and
 * place from the conversation at each call, so a new message needs no update here.
 */
#include "help/help_conversation_accessible.h"

#include <QScrollBar>

#include "chat/transcript_accessible.h"
#include "design/painted_item_accessible.h"
#include "help/help_chat.h"
#include "help/help_conversation.h"
#include "help/help_empty.h"

namespace tavlen {

namespace {

// One message, or (at the index past the messages) the reply under way.
class HelpItemAccessible : public PaintedItemAccessible<HelpConversation> {
public:
    HelpItemAccessible(HelpConversation* list, int index) : PaintedItemAccessible(list), index_(index) {}

    // owner_ is tested first because count() reads through it. With four messages and a busy chat,
    // indexes 0 to 4 are valid; once the chat is neither busy nor longer, 4 is not.
    bool isValid() const override { return owner_ && index_ < count(); }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name) return {};
        const HelpChat& chat = owner_->chat();
        if (index_ < chat.msgs().size()) {
            const HelpChat::Msg& m = chat.msgs()[index_];
            return m.role == QLatin1String("user") ? m.content : TranscriptAccessible::spoken(m.content);
        }
        // A missing and an empty reply both read as the typing notice, since the painted dots have
        // no text.
        const QString live = chat.live().value_or(QString());
        return live.isEmpty() ? QStringLiteral("Ассистент печатает…") : TranscriptAccessible::spoken(live);
    }
    QRect rect() const override {
        if (!isValid()) return {};
        const QList<QRectF> rects = owner_->rowRects();
        // Validity goes by busy() but the rectangles by live(), so the index is checked against
        // this list too.
        if (index_ >= rects.size()) return {};
        const QRect r = rects[index_].translated(0, -owner_->verticalScrollBar()->value()).toAlignedRect();
        return QRect(owner_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

private:
    // The same sum as itemCount(); if they differed, the list would offer items that call
    // themselves invalid.
    int count() const { return int(owner_->chat().msgs().size()) + (owner_->chat().busy() ? 1 : 0); }

    int index_;
};

QAccessibleInterface* helpConversationFactory(const QString&, QObject* object) {
    // A null result for other objects lets Qt go on to its other factories.
    if (auto* list = qobject_cast<HelpConversation*>(object)) return new HelpConversationAccessible(list);
    return nullptr;
}

}  // namespace

HelpConversationAccessible::HelpConversationAccessible(HelpConversation* list)
    : QAccessibleWidget(list, QAccessible::List) {}

void HelpConversationAccessible::install() {
    // The static initialiser runs once, however many conversations call this.
    static const bool once = (QAccessible::installFactory(helpConversationFactory), true);
    (void)once;
}

HelpConversation* HelpConversationAccessible::list() const {
    return static_cast<HelpConversation*>(widget());
}

int HelpConversationAccessible::itemCount() const {
    const HelpChat& chat = list()->chat();
    return int(chat.msgs().size()) + (chat.busy() ? 1 : 0);
}

bool HelpConversationAccessible::emptyShown() const {
    // isVisibleTo() ignores whether the list itself is on screen, so the child count holds while
    // the panel is hidden.
    return list()->emptyState() && list()->emptyState()->isVisibleTo(list());
}

int HelpConversationAccessible::childCount() const {
    return itemCount() + (emptyShown() ? 1 : 0);
}

QAccessibleInterface* HelpConversationAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    // Before the first message, the painting area holds the greeting, its
    // heading and the starter questions as widgets of their own.
    if (index == itemCount()) return QAccessible::queryAccessibleInterface(list()->viewport());
    return children_.get(index, [&] { return new HelpItemAccessible(list(), index); });
}

int HelpConversationAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (child && child->object() == list()->viewport()) return emptyShown() ? itemCount() : -1;
    // A key at or past itemCount() belongs to a row that has gone, so it has no index.
    const std::optional<int> key = children_.keyOf(child);
    return key && *key < itemCount() ? *key : -1;
}

}  // namespace tavlen
