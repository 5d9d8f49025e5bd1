/*
 * Turns stored chat entries into the message list sent to a provider, made of user and assistant
 * messages that hold typed blocks. Entries are expanded into blocks, neighbours of one role are
 * merged, an assistant message at the front is dropped, and tool calls and tool results without
 * their counterpart are removed. Merging has to come before pairing, because pairing looks only at
 * the message directly before or after. The work is done on a light message struct and converted
 * to JSON at the end.
 */
#include "engine/provider_history.h"

#include <QJsonDocument>
#include <QSet>

#include "engine/chat_document.h"

namespace tavlen {

namespace ProviderHistory {

namespace {
const QString kRole = QStringLiteral("role");
const QString kContent = QStringLiteral("content");
const QString kType = QStringLiteral("type");
const QString kText = QStringLiteral("text");
const QString kId = QStringLiteral("id");
const QString kToolUse = QStringLiteral("tool_use");
const QString kToolResult = QStringLiteral("tool_result");
const QString kToolUseId = QStringLiteral("tool_use_id");
const QString kUser = QStringLiteral("user");
const QString kAssistant = QStringLiteral("assistant");

bool blank(const QString& s) {
    return s.trimmed().isEmpty();
}

QString stringOr(const QJsonValue& v, const QString& fallback = QString()) {
    return v.isString() ? v.toString() : fallback;
}

// Messages under construction: merging appends to the last content in place,
// so a long run of one role stays linear.
struct Msg {
    QString role;
    QJsonArray content;
};
using Msgs = QList<Msg>;

// Empty blocks add no message, so one whose blocks were all filtered out vanishes and the messages
// around it can merge. As long as a list is filled only through here, no two neighbours share a
// role.
void add(Msgs& list, const QString& role, const QJsonArray& blocks) {
    if (blocks.isEmpty()) return;
    if (!list.isEmpty() && list.last().role == role) {
        QJsonArray& content = list.last().content;
        for (const QJsonValue& b : blocks) content.append(b);
        return;
    }
    list.append(Msg{role, blocks});
}

// Removing one message is enough for a list built by `add`, since the one after it has another
// role.
void dropLeadingAssistant(Msgs& list) {
    if (!list.isEmpty() && list.first().role == u"assistant") list.removeFirst();
}

QJsonArray toArray(const Msgs& list) {
    QJsonArray out;
    for (const Msg& m : list)
        out.append(QJsonObject{{QStringLiteral("role"), m.role}, {QStringLiteral("content"), m.content}});
    return out;
}

QList<QJsonObject> toList(const Msgs& list) {
    QList<QJsonObject> out;
    out.reserve(list.size());
    for (const Msg& m : list)
        out.append(QJsonObject{{QStringLiteral("role"), m.role}, {QStringLiteral("content"), m.content}});
    return out;
}

// Lenient on odd input: a missing role counts as user, and content that is not an array becomes
// empty, which makes `pairedMsgs` leave the message out.
Msgs fromArray(const QJsonArray& list) {
    Msgs out;
    out.reserve(list.size());
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        const QJsonValue role = o.value(QStringLiteral("role"));
        const QJsonValue content = o.value(QStringLiteral("content"));
        out.append(Msg{role.isString() ? role.toString() : QStringLiteral("user"),
                       content.isArray() ? content.toArray() : QJsonArray()});
    }
    return out;
}

Msgs pairedMsgs(const Msgs& list);

QJsonObject textBlock(const QString& text) {
    return QJsonObject{{kType, kText}, {kText, text}};
}

// The arguments are stored as JSON text, while the block needs an object. Text that is empty,
// broken or not an object gives an empty object, so the call keeps its id and its result still
// finds it.
QJsonObject parseObject(const QJsonValue& arguments) {
    if (!arguments.isString()) return {};
    const QByteArray bytes = arguments.toString().toUtf8();
    if (bytes.isEmpty()) return {};
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return {};
    return doc.object();
}

// One item of an agent turn's stored rounds as a provider message.
void appendWireItem(Msgs& list, const QJsonObject& item) {
    // A tool's answer travels as a block in a user message. Answers in a row merge through `add`:
    // one assistant item with calls a and b followed by two tool items becomes one assistant
    // message and one user message with both results, which is where pairing looks for them.
    if (stringOr(item.value(kRole)) == u"tool") {
        QString content = stringOr(item.value(kContent));
        // Content that is missing or not a string ends up here too, so a result block never
        // carries an empty text.
        if (content.isEmpty()) content = QStringLiteral("(empty)");
        add(list, kUser,
            QJsonArray{QJsonObject{{kType, kToolResult},
                                   {kToolUseId, stringOr(item.value(QStringLiteral("tool_call_id")))},
                                   {kContent, content}}});
        return;
    }
    QJsonArray blocks;
    const QJsonValue content = item.value(kContent);
    if (content.isString() && !blank(content.toString())) blocks.append(textBlock(content.toString()));
    const QJsonValue calls = item.value(QStringLiteral("tool_calls"));
    if (calls.isArray()) {
        for (const QJsonValue& c : calls.toArray()) {
            const QJsonObject call = c.toObject();
            const QJsonObject fn = call.value(QStringLiteral("function")).toObject();
            blocks.append(QJsonObject{{kType, kToolUse},
                                      {kId, stringOr(call.value(kId))},
                                      {QStringLiteral("name"), stringOr(fn.value(QStringLiteral("name")))},
                                      {QStringLiteral("input"), parseObject(fn.value(QStringLiteral("arguments")))}});
        }
    }
    // An item of any role but "tool" is filed as the assistant's, its text ahead of its calls. One
    // with neither adds nothing.
    add(list, kAssistant, blocks);
}

// The string members `member` of the blocks of type `type` in one message.
QSet<QString> idsOf(const Msg& message, const QString& type, const QString& member) {
    QSet<QString> ids;
    for (const QJsonValue& b : message.content) {
        const QJsonObject block = b.toObject();
        if (block.value(kType) == QJsonValue(type)) {
            const QJsonValue id = block.value(member);
            if (id.isString()) ids.insert(id.toString());
        }
    }
    return ids;
}
}  // namespace

// Attachments come first, in stored order, then the text. An image entry that is not a complete
// data URL is skipped without affecting the others.
QJsonArray blocks(const QJsonObject& entry) {
    QJsonArray out;
    const QJsonValue images = entry.value(QStringLiteral("images"));
    if (images.isArray()) {
        for (const QJsonValue& i : images.toArray()) {
            const QJsonValue url = i.toObject().value(QStringLiteral("dataUrl"));
            if (!url.isString()) continue;
            const QString s = url.toString();
            if (!s.startsWith(QStringLiteral("data:"))) continue;
            const qsizetype semi = s.indexOf(QLatin1Char(';'));
            const qsizetype comma = s.indexOf(QLatin1Char(','));
            if (semi < 0 || comma < 0) continue;
            // 5 is the length of "data:". In "data:image/png;base64,AAAA" the semicolon is at 14
            // and the comma at 21, so the type is the 9 characters "image/png" and the data starts
            // at 22.
            const QString mediaType = s.mid(5, semi - 5);
            const QString data = s.mid(comma + 1);
            const QString type = mediaType == u"application/pdf" ? QStringLiteral("document") : QStringLiteral("image");
            out.append(QJsonObject{{kType, type},
                                   {QStringLiteral("source"), QJsonObject{{kType, QStringLiteral("base64")},
                                                                          {QStringLiteral("media_type"), mediaType},
                                                                          {QStringLiteral("data"), data}}}});
        }
    }
    const QJsonValue wireContent = entry.value(QStringLiteral("wireContent"));
    // A `wireContent` string wins over `content` even when it is empty; the entry then has no text
    // block.
    const QString text = wireContent.isString() ? wireContent.toString() : stringOr(entry.value(kContent));
    if (!blank(text)) out.append(textBlock(text));
    return out;
}

// Does for a JSON array what `add` does for the struct list. The last message is taken out as a
// copy, so after merging it must be written back to its place.
void append(QJsonArray& list, const QString& role, const QJsonArray& blocks) {
    if (blocks.isEmpty()) return;
    if (!list.isEmpty()) {
        QJsonObject last = list.last().toObject();
        const QJsonValue lastRole = last.value(kRole);
        if (lastRole.isString() && lastRole.toString() == role) {
            const QJsonValue present = last.value(kContent);
            QJsonArray merged = present.isArray() ? present.toArray() : QJsonArray();
            for (const QJsonValue& b : blocks) merged.append(b);
            last.insert(kContent, merged);
            list[list.size() - 1] = last;
            return;
        }
    }
    list.append(QJsonObject{{kRole, role}, {kContent, blocks}});
}

QJsonArray paired(const QJsonArray& list) {
    return toArray(pairedMsgs(fromArray(list)));
}

QList<QJsonObject> wire(const QList<QJsonObject>& raw) {
    Msgs list;
    list.reserve(raw.size());
    for (const QJsonObject& entry : raw) {
        if (entry.isEmpty()) continue;
        const QJsonValue roleValue = entry.value(kRole);
        if (!roleValue.isString()) continue;
        const QString role = roleValue.toString();
        if (role == kAssistant) {
            const QJsonValue w = entry.value(QStringLiteral("wire"));
            if (w.isArray()) {
                const QJsonArray items = w.toArray();
                // The stored rounds are used all or not at all: an empty list, or one item that is
                // not an object, sends the entry on to its plain text below.
                bool allObjects = !items.isEmpty();
                for (const QJsonValue& v : items) allObjects = allObjects && v.isObject();
                if (allObjects) {
                    for (const QJsonValue& v : items) appendWireItem(list, v.toObject());
                    continue;
                }
            }
        }
        if (role == kUser) {
            add(list, kUser, blocks(entry));
            continue;
        }
        const QString text = ChatDocument::text(entry);
        if (!blank(text))
            // Roles the endpoint does not know are sent as the user's words.
            add(list, role == kAssistant ? kAssistant : kUser, QJsonArray{textBlock(text)});
    }
    // Dropped before pairing, so that tool results answering this message find no call before them
    // and are removed as well.
    dropLeadingAssistant(list);
    return toList(pairedMsgs(list));
}

namespace {
// Keeps a call only if the next message answers its id, and a result only if the previous message
// offers its id. With calls a and b and a result for a alone, b is removed and a stays with its
// result.
Msgs pairedMsgs(const Msgs& list) {
    Msgs out;
    out.reserve(list.size());
    const qsizetype n = list.size();
    for (qsizetype i = 0; i < n; ++i) {
        const Msg& message = list.at(i);
        QJsonArray kept;
        if (message.role == kAssistant) {
            // Neighbours are read from `list`, not from the filtered `out`, so both halves of a
            // pair are judged on the same messages. Calls in the last message have nothing after
            // them and are all removed.
            const QSet<QString> answered = i + 1 < n ? idsOf(list.at(i + 1), kToolResult, kToolUseId) : QSet<QString>();
            for (const QJsonValue& b : message.content) {
                const QJsonObject block = b.toObject();
                if (block.value(kType) == QJsonValue(kToolUse) && !answered.contains(stringOr(block.value(kId))))
                    continue;
                kept.append(b);
            }
        } else {
            const QSet<QString> offered = i > 0 ? idsOf(list.at(i - 1), kToolUse, kId) : QSet<QString>();
            for (const QJsonValue& b : message.content) {
                const QJsonObject block = b.toObject();
                if (block.value(kType) == QJsonValue(kToolResult) &&
                    !offered.contains(stringOr(block.value(kToolUseId))))
                    continue;
                kept.append(b);
            }
        }
        // Filtering can empty a message, so roles are merged again: user, an assistant with only
        // an unanswered call, user becomes one user message.
        add(out, message.role, kept);
    }
    // A first user message that held only unmatched results is gone by now, which can leave an
    // assistant message in front.
    dropLeadingAssistant(out);
    return out;
}
}  // namespace

}  // namespace ProviderHistory

}  // namespace tavlen
