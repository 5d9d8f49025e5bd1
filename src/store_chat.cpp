// The chat engine's operations on the open chat: sending, editing,
// regenerating, attaching, creating a chat, closing a turn and opening a
// stored chat.
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>

#include "engine/attachment_intake.h"
#include "engine/chat_document.h"
#include "engine/chat_saver.h"
#include "engine/failure_text.h"
#include "model/graphemes.h"
#include "engine/provider_history.h"
#include "engine/system_prompt.h"
#include "service/api.h"
#include "service/json.h"
#include "store.h"

namespace tavlen {

namespace {
constexpr qsizetype kTitleLength = 60;

const QString kId = QStringLiteral("id");
const QString kRole = QStringLiteral("role");

// The index of the first entry whose "id" is the string `id`, or -1.
qsizetype entryIndex(const QList<QJsonObject>& raw, const QString& id) {
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QJsonValue v = raw.at(i).value(kId);
        // toString() turns a missing or non-string id into empty text, so the type is tested
        // first; otherwise such an entry would match an empty id.
        if (v.isString() && v.toString() == id) return i;
    }
    return -1;
}

// A shown message and its stored entry carry the same id. edit() and finish() rely on this to find
// both halves of one message, here and through entryIndex().
qsizetype messageIndex(const QList<Message>& messages, const QString& id) {
    for (qsizetype i = 0; i < messages.size(); ++i)
        if (messages.at(i).id == id) return i;
    return -1;
}

QString refusedText(const QStringList& names) {
    return QStringLiteral("Не удалось прикрепить: ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(". Подходят фото, PDF и текстовые файлы.");
}
}  // namespace

ChatSaver& Store::chatSaver() {
    if (!chatSaver_) chatSaver_ = std::make_shared<ChatSaver>();
    return *chatSaver_;
}

// Both early returns come before the composer is cleared, so a send with nothing in it, or one
// during a running turn, leaves the draft and attachments as they were. The text and files are
// copied first because the setters below empty the fields.
void Store::send() {
    const QString text = draft_.trimmed();
    const QList<Attachment> files = attachments_;
    if (text.isEmpty() && files.isEmpty()) return;
    if (running_) return;
    setDraft(QString());
    setAttachments({});
    setError(std::nullopt);
    const double now = ChatDocument::nowMs();
    // With files only, the first file's name serves as the title source; the check above
    // guarantees there is one. An already open chat keeps its title.
    const QString chat = ensureChat(text.isEmpty() ? files.first().name : text, now);
    const QString id = ChatDocument::newId();
    raw.append(ChatDocument::userEntry(id, text, now, files));
    QList<Message> list = messages_;
    list.append(ChatDocument::userMessage(id, text, files));
    setMessages(std::move(list));
    answer(chat, now);
}

void Store::stop() {
    if (task) task->cancel();
}

// Cuts both lists just before the chosen message: editing the third of five messages keeps the
// first two. Nothing is saved here; the shortened chat reaches the service when a later turn ends
// in finish().
void Store::edit(const QString& id) {
    if (running_) return;
    const qsizetype m = messageIndex(messages_, id);
    const qsizetype e = entryIndex(raw, id);
    if (m < 0 || e < 0) return;
    // The text has to be read before the next line cuts the list, since index m no longer exists
    // afterwards.
    setDraft(messages_.at(m).text);
    setMessages(messages_.first(m));
    raw = raw.first(e);
    setFocusComposer(focusComposer_ + 1);
}

// Works only when the last stored entry is an assistant one. That entry is removed before answer()
// starts, so the new request is built without the old reply.
void Store::regenerate() {
    if (running_ || !currentId || raw.isEmpty()) return;
    const QJsonValue role = raw.last().value(kRole);
    if (!role.isString() || role.toString() != u"assistant") return;
    raw.removeLast();
    // The shown list is tested on its own, so a last message that is not the assistant's stays
    // visible.
    if (!messages_.isEmpty() && messages_.last().role == Message::Role::assistant)
        setMessages(messages_.first(messages_.size() - 1));
    setError(std::nullopt);
    answer(*currentId, ChatDocument::nowMs());
}

void Store::attach(const QList<QPair<QString, QByteArray>>& files) {
    QList<Attachment> list = attachments_;
    QStringList refused;
    for (const auto& [name, data] : files) {
        if (auto a = AttachmentIntake::make(name, data))
            list.append(std::move(*a));
        else
            refused.append(name);
    }
    // The copy can only grow, so a changed size means that at least one file was accepted. Setting
    // the field once after the loop gives one change signal for the whole batch. Refused files do
    // not hold back the others: of three files with one refused, two are attached and the third is
    // named in the error.
    if (list.size() != attachments_.size()) setAttachments(std::move(list));
    if (!refused.isEmpty()) setError(refusedText(refused));
}

void Store::attach(const QList<QUrl>& urls) {
    QList<Attachment> list = attachments_;
    QStringList refused;
    for (const QUrl& url : urls) {
        // A URL that is not a local file is still tried by its path part; if fromFile() yields
        // nothing, its name joins the refused ones.
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
        const QString name = QFileInfo(path).fileName();
        if (auto a = AttachmentIntake::fromFile(path, name))
            list.append(std::move(*a));
        else
            refused.append(name);
    }
    if (list.size() != attachments_.size()) setAttachments(std::move(list));
    if (!refused.isEmpty()) setError(refusedText(refused));
}

QString Store::systemPrompt(const QString& memory) const {
    return SystemPrompt::plain(mode_, memory);
}

// Returns the open chat's id unchanged when there is one, so only the first message of a new chat
// sets the title and creation time. The new chat exists in memory alone until finish() saves it.
QString Store::ensureChat(const QString& titleFrom, double now) {
    if (currentId) return *currentId;
    const QString id = ChatDocument::newChatId(now);
    currentId = id;
    created = now;
    // CR LF, a lone CR and a lone LF each end a line: each becomes one blank.
    QString oneLine = titleFrom;
    // The pair must go first: replaced after the single characters, "a\r\nb" would get two blanks
    // instead of one.
    oneLine.replace(QLatin1String("\r\n"), QLatin1String(" "))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    title = Graphemes::prefix(oneLine, kTitleLength);
    QList<ChatMeta> list = chats_;
    ChatMeta meta;
    meta.id = id;
    meta.title = title;
    meta.createdAt = now;
    meta.updatedAt = now;
    list.insert(0, meta);
    setChats(std::move(list));
    // Selecting comes last, when currentId, the title and the list entry are already in place for
    // whatever reacts to the change.
    setSelection(id);
    return id;
}

void Store::finish(const QString& chat, const QString& aid, const QString& answer, bool failed,
                   const QList<ToolStep>& steps, const QList<QJsonObject>& wire, bool markFailed) {
    // Cleared ahead of the early returns, so none of them leaves the store marked as running.
    setRunning(false);
    // The answer of a chat that is no longer open is dropped: it must never
    // be written under another chat's id.
    if (!currentId || *currentId != chat) return;
    // A failure after partial output keeps that output unmarked: failed with "Hel" gives no mark,
    // failed with no text and no steps gives one. markFailed forces the mark despite text, but has
    // no effect when failed is false.
    const bool failedMark = failed && ((answer.isEmpty() && steps.isEmpty()) || markFailed);
    const qsizetype m = messageIndex(messages_, aid);
    if (m >= 0) {
        QList<Message> list = messages_;
        Message& msg = list[m];
        msg.streaming = false;
        msg.failed = failedMark;
        // An empty list leaves the steps already shown on the message, while the text is replaced
        // in any case.
        if (!steps.isEmpty()) msg.steps = steps;
        msg.text = answer;
        setMessages(std::move(list));
    }
    const qsizetype e = entryIndex(raw, aid);
    // Without a stored entry there is nothing to close, so the chats list keeps its order and
    // nothing is saved.
    if (e < 0) return;
    QJsonArray wireItems;
    for (const QJsonObject& item : wire) wireItems.append(item);
    // Changes the entry in place, so it must run before forServer() reads raw for the save below.
    ChatDocument::close(raw[e], answer, failedMark, steps, wireItems);

    const double updated = ChatDocument::nowMs();
    QList<ChatMeta> list = chats_;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id == chat) {
            // Taking the entry out and putting it in front keeps the list newest first. The loop
            // has to end right after, because the list has been moved from.
            ChatMeta meta = list.takeAt(i);
            meta.updatedAt = updated;
            list.insert(0, meta);
            setChats(std::move(list));
            break;
        }
    }
    ChatSaver::Body body;
    body.title = title.isEmpty() ? ChatDocument::defaultTitle() : title;
    body.created = created;
    body.updated = updated;
    body.messages = ChatDocument::forServer(raw);
    chatSaver().save(this, chat, std::move(body));
}

QList<QJsonObject> Store::wire() const {
    return ProviderHistory::wire(raw);
}

std::optional<Message> Store::display(const QJsonObject& entry, const QList<ModelInfo>&) {
    return ChatDocument::display(entry);
}

QJsonArray Store::blocks(const QJsonObject& entry) {
    return ProviderHistory::blocks(entry);
}

QCoro::Task<void> Store::open(std::optional<QString> id) {
    if (!id) co_return;
    if (task) task->cancel();
    // This id is the guard for everything still under way: finish() drops a turn of another chat,
    // and the check after the request drops a reply that comes too late.
    currentId = *id;
    setError(std::nullopt);
    // Nothing of the chat that was open may survive into this one: a turn
    // that ends now finds neither its entries nor its title here.
    raw.clear();
    title.clear();
    created = 0;
    setMessages({});
    setPage(Page::code);

    QPointer<Store> self(this);
    const QString chat = *id;
    QByteArray body;
    // The exception is kept rather than handled in the catch block, so that success and failure
    // both pass the same check before the store is touched.
    std::exception_ptr failure;
    try {
        API& api = API::shared();
        body = co_await api.send(api.request(QStringLiteral("/api/chats/") + API::segment(chat), "GET"));
    } catch (...) {
        failure = std::current_exception();
    }
    // The store may be gone, or the user may have moved on. If A is opened and then B, A's reply
    // finds B's id here and changes nothing, not even the error.
    if (!self || self->currentId != chat) co_return;
    if (failure) {
        setError(failureText(failure));
        co_return;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    const QJsonObject stored = doc.object();
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        setError(failureText(std::make_exception_ptr(APIError::server(std::nullopt, 0))));
        co_return;
    }
    const QJsonValue messages = stored.value(QStringLiteral("messages"));
    // A missing or non-array "messages" opens as an empty chat rather than as an error.
    raw = ChatDocument::entries(messages.isArray() ? messages.toArray() : QJsonArray());

    // Points into chats_, so that list must not change, nor the coroutine suspend, before the last
    // use of meta below.
    const ChatMeta* meta = nullptr;
    for (const ChatMeta& c : chats_)
        if (c.id == chat) {
            meta = &c;
            break;
        }
    // The service's own title and creation time are kept when the list does
    // not have the chat; a time is made up only when nothing carries one.
    const QJsonValue storedTitle = stored.value(QStringLiteral("title"));
    if (meta)
        title = meta->title;
    else
        title = storedTitle.isString() ? storedTitle.toString() : QString();
    // The first source that has a time wins: the chats list, then "created", then "createdAt",
    // then the first entry's "createdAt", then the present. With "created" 5 and "createdAt" 7 and
    // no time from the list, the result is 5. finish() sends this value back with each save.
    std::optional<double> when = meta ? meta->createdAt : std::nullopt;
    for (const QString& key : {QStringLiteral("created"), QStringLiteral("createdAt")}) {
        if (!when && stored.value(key).isDouble()) when = stored.value(key).toDouble();
    }
    if (!when && !raw.isEmpty() && raw.first().value(QStringLiteral("createdAt")).isDouble())
        when = raw.first().value(QStringLiteral("createdAt")).toDouble();
    created = when.value_or(ChatDocument::nowMs());
    setMessages(ChatDocument::displayAll(raw));
}

}  // namespace tavlen
