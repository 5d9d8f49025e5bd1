#include "help/help_conversation_accessible.h"

#include <QPointer>
#include <QScrollBar>

#include "chat/transcript_accessible.h"
#include "help/help_chat.h"
#include "help/help_conversation.h"

namespace tavlen {

namespace {

// One message, or (at the index past the messages) the reply under way.
class HelpItemAccessible : public QAccessibleInterface {
public:
    HelpItemAccessible(HelpConversation* list, int index) : list_(list), index_(index) {}

    bool isValid() const override { return list_ && index_ < count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name) return {};
        const HelpChat& chat = list_->chat();
        if (index_ < chat.msgs().size()) {
            const HelpChat::Msg& m = chat.msgs()[index_];
            return m.role == QLatin1String("user") ? m.content : TranscriptAccessible::spoken(m.content);
        }
        const QString live = chat.live().value_or(QString());
        return live.isEmpty() ? QStringLiteral("Ассистент печатает…") : TranscriptAccessible::spoken(live);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QList<QRectF> rects = list_->rowRects();
        if (index_ >= rects.size()) return {};
        const QRect r = rects[index_].translated(0, -list_->verticalScrollBar()->value()).toAlignedRect();
        return QRect(list_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

private:
    int count() const { return int(list_->chat().msgs().size()) + (list_->chat().busy() ? 1 : 0); }

    QPointer<HelpConversation> list_;
    int index_;
};

QAccessibleInterface* helpConversationFactory(const QString&, QObject* object) {
    if (auto* list = qobject_cast<HelpConversation*>(object)) return new HelpConversationAccessible(list);
    return nullptr;
}

}  // namespace

HelpConversationAccessible::HelpConversationAccessible(HelpConversation* list)
    : QAccessibleWidget(list, QAccessible::List) {}

void HelpConversationAccessible::install() {
    static const bool once = (QAccessible::installFactory(helpConversationFactory), true);
    (void)once;
}

HelpConversation* HelpConversationAccessible::list() const {
    return static_cast<HelpConversation*>(widget());
}

int HelpConversationAccessible::childCount() const {
    const HelpChat& chat = list()->chat();
    return int(chat.msgs().size()) + (chat.busy() ? 1 : 0);
}

QAccessibleInterface* HelpConversationAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_.get(index, [&] { return new HelpItemAccessible(list(), index); });
}

int HelpConversationAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const std::optional<int> key = children_.keyOf(child);
    return key && *key < childCount() ? *key : -1;
}

}  // namespace tavlen
