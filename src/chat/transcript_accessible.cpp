/*
 * Presents the painted conversation to assistive technology as a list whose children are the
 * messages in order, followed by the painted buttons on screen. The child objects keep
 * identifiers, and a button its label too, and read the rest from the `Transcript` at each query.
 * `install()` registers a factory that picks the viewport out by object name, and constructing the
 * list marks that viewport as read by someone. `messagesChanged()` does nothing without that mark;
 * with it, the old message list is compared with the current one and removals are announced before
 * additions and changed texts.
 */
#include "chat/transcript_accessible.h"

#include <QSet>

#include "chat/markdown_inline.h"
#include "chat/markdown_parser.h"
#include "chat/transcript.h"
#include "design/painted_item_accessible.h"

namespace tavlen {

namespace {
// The factory compares this with the widget's object name, so the viewport must carry exactly this
// name to get the list interface.
const char* const kViewportName = "tavlenTranscriptViewport";
// Set on the viewport once a reader has asked for its interface: before
// that nobody holds anything to tell about changes.
const char* const kReaderSeen = "tavlenTranscriptReaderSeen";

// One painted button of a row.
class RowButtonAccessible : public PaintedItemAccessible<Transcript> {
public:
    RowButtonAccessible(Transcript* t, QString row, QString key, QString label)
        : PaintedItemAccessible(t, pressAction()),
          row_(std::move(row)),
          key_(std::move(key)),
          label_(std::move(label)) {}

    // The label is the one given at construction, so it can still be read once the button has left
    // the screen.
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name || t == QAccessible::Description ? label_ : QString();
    }
    QRect rect() const override {
        const QRect r = shown().rect;
        if (!owner_ || r.isNull()) return {};
        return QRect(owner_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    // For a button that left the screen `shown()` returns a default `VisibleButton`, whose
    // `pressable` is true, so the role stays Button.
    QAccessible::Role role() const override { return shown().pressable ? QAccessible::Button : QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        const Transcript::VisibleButton b = shown();
        s.invisible = b.rect.isNull();
        s.offscreen = s.invisible;
        // An entry that cannot be pressed is reported as read-only text, never as a disabled
        // button.
        s.disabled = b.pressable && !b.enabled;
        s.readOnly = !b.pressable;
        if (owner_ && b.pressable) {
            s.focusable = true;
            // The transcript itself holds the Qt focus, so a button counts as focused only when it
            // is also the one `keyButton()` names.
            s.focused = owner_->hasFocus() && owner_->keyButton() == std::pair(row_, key_);
        }
        return s;
    }
    QStringList actionNames() const override {
        return shown().pressable ? PaintedItemAccessible::actionNames() : QStringList();
    }

protected:
    QWidget* host() const override { return owner_ ? owner_->viewport() : nullptr; }
    void act() override {
        // `pressButton()` looks the button up again by row and key; its false, for one no longer
        // on screen, is dropped here.
        if (owner_) owner_->pressButton(row_, key_);
    }

private:
    // The button as on screen now; a null place when it left the screen.
    Transcript::VisibleButton shown() const {
        // The list is fetched anew for every query, so place and state follow scrolling and layout
        // without any notification to this object.
        if (owner_)
            for (const Transcript::VisibleButton& b : owner_->visibleButtons())
                if (b.row == row_ && b.key == key_) return b;
        return {};
    }

    QString row_;
    QString key_;
    QString label_;
};

// An answer as a reader hears it: the Markdown's marks removed, list markers
// kept, code as written, one line per block.
QString spokenAnswer(const QString& markdown) {
    // Blocks are gathered as entries and joined with line breaks at the end, so a block that adds
    // no entry leaves no blank line behind.
    QStringList lines;
    for (const MarkdownBlock& b : MarkdownParser::parse(markdown)) {
        switch (b.kind) {
            case MarkdownBlock::Kind::code:
                // The language is shown over the block: read first.
                if (!b.lang.trimmed().isEmpty()) lines << b.lang.trimmed();
                // Code bypasses the inline parser, which would otherwise take asterisks or
                // underscores in it for marks.
                lines << b.text;
                break;
            case MarkdownBlock::Kind::rule:
                break;
            case MarkdownBlock::Kind::bullet:
                // The marker is put back in front of the parsed text: marker "2." and text "two"
                // give "2. two".
                lines << b.marker + QLatin1Char(' ') + MarkdownInline::parse(b).text;
                break;
            default:
                lines << MarkdownInline::parse(b).text;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// One message of the conversation: a list item whose name, and whose read-only
// text, is the message's plain text (a reader's review and braille read the
// text, its speech the name).
class MessageAccessible : public PaintedItemAccessible<Transcript>, public QAccessibleTextInterface {
public:
    // Stays valid after its message went, until the list lets it go, so that
    // the reader can still be told it is gone.
    MessageAccessible(Transcript* t, QString id) : PaintedItemAccessible(t), id_(std::move(id)) {}

    // The message is looked up on each call; once it has gone from the transcript every kind of
    // text is empty.
    QString text(QAccessible::Text t) const override {
        const Message* m = message();
        if (!m) return {};
        if (t == QAccessible::Name || t == QAccessible::Value) return spoken(*m);
        if (t == QAccessible::Description)
            return m->role == Message::Role::user ? QStringLiteral("Вы")
                   : m->model ? QStringLiteral("Агент \u00B7 ") + *m->model
                              : QStringLiteral("Агент");
        return {};
    }
    // A row ends one row spacing above the next row's top: tops 24 and 156 give a bottom of 156 -
    // 32 = 124 and a height of 100. The last message has no next row and runs to the end of the
    // content. An id the transcript does not know gives an empty rectangle.
    QRect rect() const override {
        if (!owner_) return {};
        const QList<Message>& all = owner_->messages();
        const qreal top = owner_->rowTop(id_);
        if (top < 0) return {};
        qreal bottom = owner_->contentHeight();
        for (int i = 0; i + 1 < all.size(); ++i)
            if (all[i].id == id_) bottom = owner_->rowTop(all[i + 1].id) - Transcript::kRowSpacing;
        // Row tops are in content coordinates, so the scroll position is taken off; the column's
        // left edge is already in the viewport's. The height is at least 1, which keeps the
        // rectangle from being empty.
        const QRect r(QPoint(int(owner_->columnLeft()), int(top - owner_->scrollTop())),
                      QSize(int(owner_->columnWidth()), int(std::max<qreal>(1, bottom - top))));
        return QRect(owner_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        s.selectable = true;
        if (owner_) {
            const QRect view(owner_->viewport()->mapToGlobal(QPoint(0, 0)), owner_->viewport()->size());
            // Both rectangles are in screen coordinates. The empty one of a vanished message
            // intersects nothing, so that message reads as offscreen.
            s.offscreen = !rect().intersects(view);
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the text interface is a second base class with its own address within
        // the object, and a plain `this` passed as void* would point at the wrong part.
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
    }

    // The text, read-only: no caret, no selection.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        const QString all = text(QAccessible::Value);
        // `start` is clamped first, so that the range for `end` is valid. With 10 characters, (4,
        // -1) returns the 6 from offset 4, and (8, 3) raises `end` to 8 and returns nothing.
        start = std::clamp(start, 0, int(all.size()));
        end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    // Counts the same string that `text(start, end)` cuts from, so offsets agree between the two.
    int characterCount() const override { return int(text(QAccessible::Value).size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

protected:
    QWidget* host() const override { return owner_ ? owner_->viewport() : nullptr; }

private:
    // The result points into the transcript's own list, so use it at once and do not keep it
    // across a change of the messages.
    const Message* message() const {
        if (!owner_) return nullptr;
        for (const Message& m : owner_->messages())
            if (m.id == id_) return &m;
        return nullptr;
    }
    // The user's text is read as typed, without Markdown parsing. A failed answer is replaced by
    // the notice, even if part of its text had arrived.
    static QString spoken(const Message& m) {
        if (m.role == Message::Role::user) return m.text;
        if (m.failed) return QStringLiteral("Не удалось ответить");
        return spokenAnswer(m.text);
    }

    QString id_;
};

// Returning null for other objects leaves them to Qt's remaining factories.
QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (w && w->objectName() == QLatin1String(kViewportName)) return new TranscriptAccessible(w);
    return nullptr;
}
}  // namespace

TranscriptAccessible::TranscriptAccessible(QWidget* viewport) : QAccessibleWidget(viewport, QAccessible::List) {
    // A name already set on the viewport is kept.
    if (viewport->accessibleName().isEmpty()) viewport->setAccessibleName(QStringLiteral("Сообщения"));
    viewport->setProperty(kReaderSeen, true);
}

TranscriptAccessible::~TranscriptAccessible() {
    // `child()` registered these interfaces with Qt and kept only their ids, so they are deleted
    // through Qt by id.
    for (QAccessible::Id id : std::as_const(buttons_)) QAccessible::deleteAccessibleInterface(id);
}

QString TranscriptAccessible::spoken(const QString& markdown) {
    return spokenAnswer(markdown);
}

void TranscriptAccessible::install() {
    // A local static is initialised once, so repeated calls do not register the factory again.
    static const bool once = (QAccessible::installFactory(factory), true);
    (void)once;
}

// Call it after the transcript has taken its new messages, with the old list in `before`, since
// the new one is read from `t`. The property is tested first because querying the interface would
// itself create one.
void TranscriptAccessible::messagesChanged(Transcript* t, const QList<Message>& before) {
    if (!t || !t->viewport()->property(kReaderSeen).toBool()) return;
    if (auto* list = dynamic_cast<TranscriptAccessible*>(QAccessible::queryAccessibleInterface(t->viewport())))
        list->changed(before);
}

// For example, going from A, B, C to A, C, D announces B as destroyed, then D as created, and
// compares the texts of A and C.
void TranscriptAccessible::changed(const QList<Message>& before) {
    Transcript* t = transcript();
    if (!t) return;
    const QList<Message>& now = t->messages();
    // Holds pointers into `before`, which must stay unchanged until this returns.
    QHash<QString, const Message*> old;
    old.reserve(before.size());
    for (const Message& m : before) old.insert(m.id, &m);
    // The ones that went first, so that the places told for the new ones
    // hold when the reader applies them in order.
    QSet<QString> kept;
    kept.reserve(now.size());
    for (const Message& m : now) kept.insert(m.id);
    for (const Message& m : before) {
        if (kept.contains(m.id)) continue;
        // Only items already made are announced as gone. The event needs a live item, so it is
        // sent before the drop.
        if (QAccessibleInterface* item = messages_.existing(m.id)) {
            QAccessibleEvent gone(item, QAccessible::ObjectDestroyed);
            QAccessible::updateAccessibility(&gone);
        }
        messages_.drop(m.id);
    }
    for (int i = 0; i < now.size(); ++i) {
        const Message& m = now[i];
        const auto was = old.constFind(m.id);
        if (was == old.constEnd()) {
            // Made here, so the reader learns its place among the others.
            QAccessibleEvent created(child(i), QAccessible::ObjectCreated);
            QAccessible::updateAccessibility(&created);
        } else if (QAccessibleInterface* item = messages_.existing(m.id)) {
            const Message& o = **was;
            // These fields decide what `spoken()` returns, so a change in either is announced as a
            // new name.
            if (o.text != m.text || o.failed != m.failed) {
                QAccessibleEvent renamed(item, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&renamed);
            }
        }
    }
}

Transcript* TranscriptAccessible::transcript() const {
    // The viewport is a direct child of the scroll area; under another parent this gives null and
    // the list reports no children.
    return qobject_cast<Transcript*>(widget()->parentWidget());
}

int TranscriptAccessible::childCount() const {
    Transcript* t = transcript();
    return t ? int(t->messages().size() + t->visibleButtons().size()) : 0;
}

QAccessibleInterface* TranscriptAccessible::child(int index) const {
    Transcript* t = transcript();
    if (!t) return nullptr;
    // Every message first, in order, then the buttons on screen.
    const QList<Message>& all = t->messages();
    // With 5 messages, indices 0 to 4 are messages and index 6 is button 1. `childCount()` and
    // `focusChild()` rely on this same order.
    if (index >= 0 && index < all.size()) {
        const QString& id = all[index].id;
        return messages_.get(id, [t, id] { return new MessageAccessible(t, id); });
    }
    index -= int(all.size());
    const auto buttons = t->visibleButtons();
    // The sign is tested before the conversion to `size_t`, which would turn a negative index into
    // a huge one.
    if (index < 0 || size_t(index) >= buttons.size()) return nullptr;
    // The label is part of the key because a button object keeps its label for life: a new label
    // must yield a new object. The separator keeps neighbouring parts from running together.
    const QString key = buttons[index].row + QChar(0x1F) + buttons[index].key + QChar(0x1F) + buttons[index].label;
    if (auto it = buttons_.constFind(key); it != buttons_.constEnd())
        if (QAccessibleInterface* existing = QAccessible::accessibleInterface(*it)) return existing;
    // Buttons of rows long gone are let go so the table stays small; the
    // messages keep theirs (a reader holds them) until they go themselves.
    if (buttons_.size() > 256) {
        // Keys must be built exactly as above, or buttons still on screen would be deleted. Those
        // on screen stay even if the table remains over 256.
        QSet<QString> shown;
        for (const Transcript::VisibleButton& b : buttons)
            shown.insert(b.row + QChar(0x1F) + b.key + QChar(0x1F) + b.label);
        for (auto it = buttons_.begin(); it != buttons_.end();) {
            if (shown.contains(it.key())) {
                ++it;
                continue;
            }
            if (QAccessibleInterface* gone = QAccessible::accessibleInterface(*it)) {
                QAccessibleEvent destroyed(gone, QAccessible::ObjectDestroyed);
                QAccessible::updateAccessibility(&destroyed);
            }
            // Deleted only after the event, which refers to the interface, and before the erase,
            // which removes the id.
            QAccessible::deleteAccessibleInterface(*it);
            it = buttons_.erase(it);
        }
    }
    auto* made = new RowButtonAccessible(t, buttons[index].row, buttons[index].key, buttons[index].label);
    // Registering hands the object to Qt's cache. Storing the id instead of the pointer lets a
    // later lookup find out that the interface is gone.
    buttons_.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

// Comparing pointers works because `child()` returns the stored object for the same entry; the
// search also creates the children it passes that did not exist yet.
int TranscriptAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (int i = 0, n = childCount(); i < n; ++i)
        if (this->child(i) == child) return i;
    return -1;
}

QAccessibleInterface* TranscriptAccessible::focusChild() const {
    Transcript* t = transcript();
    if (!t || !t->hasFocus()) return nullptr;
    const auto [row, key] = t->keyButton();
    if (row.isEmpty()) return nullptr;
    // A keyboard button that has scrolled off the screen is not in this list, so no child is
    // reported as focused.
    const auto buttons = t->visibleButtons();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].row == row && buttons[i].key == key) return child(int(t->messages().size() + i));
    return nullptr;
}

// The point and the children's rectangles are both in screen coordinates; a point inside no child
// gives null.
QAccessibleInterface* TranscriptAccessible::childAt(int x, int y) const {
    for (int i = 0, n = childCount(); i < n; ++i)
        if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
    return nullptr;
}

}  // namespace tavlen
