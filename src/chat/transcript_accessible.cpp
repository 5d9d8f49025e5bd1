#include "chat/transcript_accessible.h"

#include "chat/markdown_inline.h"
#include "chat/markdown_parser.h"
#include "chat/transcript.h"
#include "design/painted_item_accessible.h"

namespace tavlen {

namespace {
const char* const kViewportName = "tavlenTranscriptViewport";

// One painted button of a row.
class RowButtonAccessible : public PaintedItemAccessible<Transcript> {
public:
    RowButtonAccessible(Transcript* t, QString row, QString key, QString label)
        : PaintedItemAccessible(t, pressAction()),
          row_(std::move(row)),
          key_(std::move(key)),
          label_(std::move(label)) {}

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name || t == QAccessible::Description ? label_ : QString();
    }
    QRect rect() const override {
        if (!owner_) return {};
        for (const Transcript::VisibleButton& b : owner_->visibleButtons())
            if (b.row == row_ && b.key == key_)
                return QRect(owner_->viewport()->mapToGlobal(b.rect.topLeft()), b.rect.size());
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invisible = rect().isNull();
        s.offscreen = s.invisible;
        return s;
    }

private:
    QWidget* host() const override { return owner_ ? owner_->viewport() : nullptr; }
    void act() override {
        if (owner_) owner_->pressButton(row_, key_);
    }

    QString row_;
    QString key_;
    QString label_;
};

// An answer as a reader hears it: the Markdown's marks removed, list markers
// kept, code as written, one line per block.
QString spokenAnswer(const QString& markdown) {
    QStringList lines;
    for (const MarkdownBlock& b : MarkdownParser::parse(markdown)) {
        switch (b.kind) {
            case MarkdownBlock::Kind::code:
                lines << b.text;
                break;
            case MarkdownBlock::Kind::rule:
                break;
            case MarkdownBlock::Kind::bullet:
                lines << b.marker + QLatin1Char(' ') + MarkdownInline::parse(b.text).text;
                break;
            default:
                lines << MarkdownInline::parse(b.text).text;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// One message of the conversation: a list item whose text is the message's
// plain text.
class MessageAccessible : public PaintedItemAccessible<Transcript> {
public:
    MessageAccessible(Transcript* t, QString id) : PaintedItemAccessible(t), id_(std::move(id)) {}

    bool isValid() const override { return !owner_.isNull() && message(); }
    QString text(QAccessible::Text t) const override {
        const Message* m = message();
        if (!m) return {};
        if (t == QAccessible::Name || t == QAccessible::Value) return spoken(*m);
        if (t == QAccessible::Description)
            return m->role == Message::Role::user ? QStringLiteral("Вы") : m->model.value_or(QString());
        return {};
    }
    QRect rect() const override {
        if (!owner_) return {};
        const QList<Message>& all = owner_->messages();
        const qreal top = owner_->rowTop(id_);
        if (top < 0) return {};
        qreal bottom = owner_->contentHeight();
        for (int i = 0; i + 1 < all.size(); ++i)
            if (all[i].id == id_) bottom = owner_->rowTop(all[i + 1].id) - Transcript::kRowSpacing;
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
            s.offscreen = !rect().intersects(view);
        }
        return s;
    }

private:
    const Message* message() const {
        if (!owner_) return nullptr;
        for (const Message& m : owner_->messages())
            if (m.id == id_) return &m;
        return nullptr;
    }
    static QString spoken(const Message& m) {
        if (m.role == Message::Role::user) return m.text;
        if (m.failed) return QStringLiteral("Не удалось ответить");
        return spokenAnswer(m.text);
    }

    QWidget* host() const override { return owner_ ? owner_->viewport() : nullptr; }
    QString id_;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (w && w->objectName() == QLatin1String(kViewportName)) return new TranscriptAccessible(w);
    return nullptr;
}
}  // namespace

TranscriptAccessible::TranscriptAccessible(QWidget* viewport) : QAccessibleWidget(viewport, QAccessible::List) {}

QString TranscriptAccessible::spoken(const QString& markdown) {
    return spokenAnswer(markdown);
}

void TranscriptAccessible::install() {
    static const bool once = (QAccessible::installFactory(factory), true);
    (void)once;
}

Transcript* TranscriptAccessible::transcript() const {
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
    if (index >= 0 && index < all.size()) {
        const QString key = QStringLiteral("message") + QChar(0x1F) + all[index].id;
        return children_.get(key, [&] { return new MessageAccessible(t, all[index].id); });
    }
    index -= int(all.size());
    const auto buttons = t->visibleButtons();
    if (index < 0 || size_t(index) >= buttons.size()) return nullptr;
    const QString key = buttons[index].row + QChar(0x1F) + buttons[index].key + QChar(0x1F) + buttons[index].label;
    // Buttons of rows long gone are let go so the table stays small.
    const auto& b = buttons[index];
    return children_.get(
        key, [&] { return new RowButtonAccessible(t, b.row, b.key, b.label); }, 256 + all.size());
}

int TranscriptAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (int i = 0, n = childCount(); i < n; ++i)
        if (this->child(i) == child) return i;
    return -1;
}

QAccessibleInterface* TranscriptAccessible::childAt(int x, int y) const {
    for (int i = 0, n = childCount(); i < n; ++i)
        if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
    return nullptr;
}

}  // namespace tavlen
