// The chat engine's operations on the open chat: sending, editing,
// regenerating, creating a chat, closing a turn and opening a stored chat.
#include "engine/chat_session.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QJsonDocument>
#include <QPointer>
#include <QtConcurrent>

#include <optional>

#include "engine/chat_document.h"
#include "engine/chat_saver.h"
#include "engine/failure_reason.h"
#include "engine/open_writes.h"
#include "engine/provider_history.h"
#include "engine/system_prompt.h"
#include "model/graphemes.h"
#include "service/api.h"
#include "service/json.h"
#include "state/store.h"

namespace tavlen {

// A stored chat as read from the service's reply: its members other than
// the messages, its entries, the elements that are not entries with their
// places, and the entries as messages to show. (Outside the anonymous
// namespace: the opening coroutine's frame holds one.)
struct OpenedChat {
    QJsonObject stored;
    QList<QJsonObject> raw;
    QList<QPair<qsizetype, QJsonValue>> foreign;
    QList<Message> messages;
};

// Splits the stored "messages" into entries and the elements that are not
// entries, and makes the entries' messages.
static void takeEntries(const QJsonArray& list, OpenedChat& out) {
    // Elements that are not entries can be neither shown nor sent, but they
    // are the service's: they stay where they were in the next save.
    out.raw.reserve(list.size());
    for (const QJsonValue& v : list) {
        if (v.isObject())
            out.raw.append(v.toObject());
        else
            out.foreign.append({out.raw.size(), v});
    }
    out.messages = ChatDocument::displayAll(out.raw);
}

static std::optional<OpenedChat> readStored(QByteArray body) {
    QJsonParseError parseError;
    QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    body.clear();
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    OpenedChat out;
    out.stored = doc.object();
    doc = QJsonDocument();
    const QJsonValue messages = out.stored.take(QStringLiteral("messages"));
    takeEntries(messages.toArray(), out);
    return out;
}

// The chat as the service holds it once the save of `body` is in.
static std::optional<OpenedChat> keptStored(ChatSaver::Body body) {
    OpenedChat out;
    out.stored = QJsonObject{{QStringLiteral("title"), body.title}, {QStringLiteral("created"), body.created}};
    const QJsonArray messages = std::move(body.messages);
    takeEntries(messages, out);
    return out;
}

namespace {
constexpr qsizetype kTitleLength = 60;

const QString kId = QStringLiteral("id");
const QString kRole = QStringLiteral("role");

// The index of the entry whose message shows under `id`, or -1: a stored
// chat may hold one id twice, and each of its messages stands for its own
// entry.
qsizetype entryIndex(const QList<QJsonObject>& raw, const QString& id) {
    const QStringList shown = ChatDocument::shownIds(raw);
    for (qsizetype i = 0; i < raw.size(); ++i)
        if (raw.at(i).value(kId).isString() && shown.at(i) == id) return i;
    return -1;
}

qsizetype messageIndex(const QList<Message>& messages, const QString& id) {
    for (qsizetype i = 0; i < messages.size(); ++i)
        if (messages.at(i).id == id) return i;
    return -1;
}
}  // namespace

ChatSession::ChatSession(Store& store) : store_(store) {}

ChatSession::~ChatSession() = default;

bool ChatSession::saving(const QString& chat) const {
    return saver_ && saver_->busy(chat);
}

QStringList ChatSession::savingChats() const {
    return saver_ ? saver_->chats() : QStringList();
}

ChatSession::Asked ChatSession::ask() const {
    Asked asked{written_, {}};
    for (const QString& chat : savingChats()) asked.open.insert(chat);
    if (currentId_ && unstored_.contains(*currentId_)) asked.open.insert(*currentId_);
    // A turn still running is a save on its way, in a chat left too.
    if (turnRunning()) asked.open.insert(turnChat_);
    return asked;
}

bool ChatSession::decided(const Asked& asked, const QString& chat) const {
    return asked.open.contains(chat) || writtenAt_.value(chat, 0) > asked.mark;
}

void ChatSession::noteWritten(const QString& chat) {
    writtenAt_.insert(chat, ++written_);
}

void ChatSession::hold(std::optional<QString> id, QList<QJsonObject> entries, QString title, double created) {
    endLoad();
    currentId_ = std::move(id);
    raw_ = std::move(entries);
    foreign_.clear();
    title_ = std::move(title);
    created_ = created;
    setLoad(Load::ready);
}

void ChatSession::track(TaskHandle flag) {
    task_ = std::move(flag);
}

void ChatSession::endLoad() {
    ++loadGeneration_;
    if (Transfer* t = loadTransfer_) t->cancel();
    loadTransfer_.clear();
}

void ChatSession::clear() {
    endLoad();
    currentId_.reset();
    raw_.clear();
    foreign_.clear();
    title_.clear();
    created_ = 0;
    setLoad(Load::ready);
}

void ChatSession::setLoad(Load v) {
    if (v != Load::failed) {
        loadFailure_.clear();
        loadRetryable_ = true;
    }
    if (load_ == v) return;
    load_ = v;
    Q_EMIT loadChanged();
}

void ChatSession::failLoad(std::exception_ptr failure) {
    // Told by the composer, beside the way to load it again: the error line
    // above it speaks of answers, and a load failure is not one.
    loadFailure_ = failureReason(failure);
    loadRetryable_ = failureRetryable(failure);
    if (load_ == Load::failed) {
        Q_EMIT loadChanged();
        return;
    }
    setLoad(Load::failed);
}

void ChatSession::stopLeaving() {
    // The question and what came of the answer are the user's: the turn ends
    // as «Стоп» ends it and is saved to its own chat, whichever is open then.
    // (A chat opened again while its turn closes holds nothing of it yet.)
    if (turnRunning() && currentId_ == turnChat_ && !(left_ && left_->id == turnChat_))
        left_ = LeftChat{turnChat_, raw_, foreign_, title_, created_};
    stop();
}

void ChatSession::leave() {
    stopLeaving();
    clear();
}

void ChatSession::forget() {
    // A turn still running here was not met by a leave (the account changed
    // behind the window's back): it is cancelled, and its save, of an era
    // now left, goes nowhere.
    if (task_) task_->cancel();
    left_.reset();
    clear();
    // A save made under the account that is gone must not reach the service
    // under the next one. (A sign-out has let every save finish before.)
    if (saver_) saver_->drop();
    writtenAt_.clear();
    unstored_.clear();
}

QCoro::Task<void> ChatSession::deleting(QString chat) {
    QPointer<ChatSession> self(this);
    // A turn of the chat would save it again after the deletion: it is
    // stopped, and its save taken, before the saves are settled (should the
    // deletion fail, the chat keeps the turn).
    if (turnRunning() && turnChat_ == chat) {
        QCoro::Task<void> stopped = stopTurn();
        co_await std::move(stopped);
        if (!self) co_return;
    }
    if (saver_) co_await saver_->settle(std::move(chat));
}

QCoro::Task<void> ChatSession::finishSaves() {
    if (saver_) co_await saver_->finish();
}

void ChatSession::dropSaves() {
    if (saver_) saver_->drop();
}

void ChatSession::retitle(const QString& chat, const QString& to, const std::optional<QString>& onlyFrom) {
    // The saves taken of the chat carry its newest title too, open or not,
    // and so does the chat a stopped turn is still closing into.
    if (saver_) saver_->retitle(chat, to, onlyFrom);
    if (left_ && left_->id == chat && (!onlyFrom || left_->title == *onlyFrom)) left_->title = to;
    if (currentId_ != chat) return;
    if (onlyFrom && title_ != *onlyFrom) return;
    title_ = to;
}

void ChatSession::send() {
    const QString text = store_.draft().trimmed();
    const QList<Attachment> files = store_.attachments();
    if (text.isEmpty() && files.isEmpty()) return;
    if (store_.running() || !canTakeTurn()) return;
    store_.setDraft(QString());
    store_.setAttachments({});
    store_.setError(std::nullopt);
    const double now = ChatDocument::nowMs();
    const QString chat = ensureChat(text.isEmpty() ? files.first().name : text, now);
    const QString id = ChatDocument::newId();
    raw_.append(ChatDocument::userEntry(id, text, now, files));
    QList<Message> list = store_.messages();
    list.append(ChatDocument::userMessage(id, text, files));
    store_.setMessages(std::move(list));
    answer(chat, now);
}

void ChatSession::stop() {
    if (task_) task_->cancel();
}

void ChatSession::openTurn(const TaskHandle& flag) {
    task_ = flag;
    // Every turn starts in the open chat, which `ensureChat` has made.
    turnChat_ = currentId_.value_or(QString());
    turnEra_ = OpenWrites::instance().era();
    turnClosed_ = std::make_shared<CancelFlag>();
}

QCoro::Task<void> ChatSession::stopTurn() {
    if (!turnRunning()) co_return;
    const TaskHandle closed = turnClosed_;
    stop();
    if (!closed->isCancelled()) co_await qCoro(closed.get(), &CancelFlag::cancelled);
}

void ChatSession::edit(const QString& id) {
    if (store_.running() || !canTakeTurn()) return;
    const QList<Message>& messages = store_.messages();
    const qsizetype m = messageIndex(messages, id);
    const qsizetype e = entryIndex(raw_, id);
    if (m < 0 || e < 0) return;
    store_.setDraft(messages.at(m).text);
    store_.setMessages(store_.messages().first(m));
    raw_ = raw_.first(e);
    // What stood after the taken-back message goes with it.
    foreign_.removeIf([e](const QPair<qsizetype, QJsonValue>& f) { return f.first > e; });
    store_.setFocusComposer(store_.focusComposer() + 1);
}

void ChatSession::regenerate() {
    if (store_.running() || !canTakeTurn() || !currentId_ || raw_.isEmpty()) return;
    const QJsonValue role = raw_.last().value(kRole);
    if (!role.isString() || role.toString() != u"assistant") return;
    raw_.removeLast();
    const QList<Message>& messages = store_.messages();
    if (!messages.isEmpty() && messages.last().role == Message::Role::assistant)
        store_.setMessages(messages.first(messages.size() - 1));
    store_.setError(std::nullopt);
    answer(*currentId_, ChatDocument::nowMs());
}

QString ChatSession::systemPrompt(const QString& memory) const {
    return SystemPrompt::plain(store_.mode(), memory);
}

QString ChatSession::ensureChat(const QString& titleFrom, double now) {
    if (currentId_) return *currentId_;
    const QString id = ChatDocument::newChatId(now);
    currentId_ = id;
    created_ = now;
    // CR LF, a lone CR and a lone LF each end a line: each becomes one blank.
    QString oneLine = titleFrom;
    oneLine.replace(QLatin1String("\r\n"), QLatin1String(" "))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    title_ = Graphemes::prefix(oneLine, kTitleLength);
    QList<ChatMeta> list = store_.chats();
    ChatMeta meta;
    meta.id = id;
    meta.title = title_;
    meta.createdAt = now;
    meta.updatedAt = now;
    list.insert(0, meta);
    noteWritten(id);
    unstored_.insert(id);
    store_.setChats(std::move(list));
    store_.setSelection(id);
    return id;
}

namespace {
// An answer this long has its stored entry made on a worker: the JSON tree
// copies the text several times, which for tens of megabytes would hold the
// window for seconds after «Стоп».
constexpr qsizetype kCloseAside = 1 << 16;

// Fires the turn's flag on every way out: whoever waits for the turn to
// close (a leave, a deletion, the quit) is told once its save is taken.
struct Closed {
    TaskHandle flag;
    ~Closed() {
        if (flag) flag->cancel();
    }
};
}  // namespace

void ChatSession::finish(const QString& chat, const QString& aid, const QString& answer, bool failed,
                         const QList<ToolStep>& steps, const QList<QJsonObject>& wire) {
    const bool failedMark = failed && answer.isEmpty() && steps.isEmpty();
    const TaskHandle flag = turnClosed_;
    const quint64 era = turnEra_;
    // The entry the turn closes: its chat's as it stands now, open or left.
    const QList<QJsonObject>* raw = left_ && left_->id == chat ? &left_->raw
                                    : currentId_ == chat         ? &raw_
                                                                 : nullptr;
    const qsizetype e = raw ? entryIndex(*raw, aid) : -1;
    if (answer.size() < kCloseAside || e < 0) {
        Closed closed{std::exchange(turnClosed_, nullptr)};
        store_.setRunning(false);
        showClosed(chat, aid, answer, failedMark, steps);
        keep(chat, aid, era, [&](QJsonObject& entry) {
            QJsonArray wireItems;
            for (const QJsonObject& item : wire) wireItems.append(item);
            ChatDocument::close(entry, answer, failedMark, steps, wireItems);
        });
        return;
    }
    // The answer shows as stopped at once; the turn stays running, so that
    // nothing reads or writes the chat's entries before its own is in them.
    showClosed(chat, aid, answer, failedMark, steps);
    QFuture<QJsonObject> making =
        QtConcurrent::run([entry = raw->at(e), answer, failedMark, steps, wire,
                           hold = beforeEntryMadeForTests]() mutable {
            if (hold) hold();
            QJsonArray wireItems;
            for (const QJsonObject& item : wire) wireItems.append(item);
            ChatDocument::close(entry, answer, failedMark, steps, wireItems);
            return entry;
        });
    [](QPointer<ChatSession> self, TaskHandle flag, quint64 era, QString chat, QString aid,
       QFuture<QJsonObject> making) -> QCoro::Task<void> {
        QJsonObject made = co_await making;
        Closed closed{flag};
        if (!self) co_return;
        // Only this turn's own marks are taken down: a turn begun since (after
        // the account changed) keeps its own.
        if (self->turnClosed_ == flag) {
            self->turnClosed_ = nullptr;
            self->store_.setRunning(false);
        }
        self->keep(chat, aid, era, [&](QJsonObject& entry) { entry = std::move(made); });
    }(this, flag, era, chat, aid, std::move(making));
}

void ChatSession::showClosed(const QString& chat, const QString& aid, const QString& answer, bool failedMark,
                             const QList<ToolStep>& steps) {
    const qsizetype m = currentId_ == chat ? messageIndex(store_.messages(), aid) : -1;
    if (m < 0) return;
    QList<Message> list = store_.messages();
    Message& msg = list[m];
    msg.streaming = false;
    msg.failed = failedMark;
    if (!steps.isEmpty()) msg.steps = steps;
    msg.text = answer;
    store_.setMessages(std::move(list));
}

void ChatSession::keep(const QString& chat, const QString& aid, quint64 era,
                       const std::function<void(QJsonObject&)>& closeEntry) {
    // A turn stopped because its chat was left closes into that chat as it
    // stood; otherwise only into the open chat, never under another's id.
    std::optional<LeftChat> left;
    if (left_ && left_->id == chat) left = std::exchange(left_, std::nullopt);
    if (!left && (!currentId_ || *currentId_ != chat)) return;
    QList<QJsonObject>& raw = left ? left->raw : raw_;
    const qsizetype e = entryIndex(raw, aid);
    // A chat whose stored entries are not all here is never written back.
    if (e < 0 || (!left && !canTakeTurn())) return;
    closeEntry(raw[e]);

    const double updated = ChatDocument::nowMs();
    QList<ChatMeta> list = store_.chats();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id == chat) {
            ChatMeta meta = list.takeAt(i);
            meta.updatedAt = updated;
            list.insert(0, meta);
            store_.setChats(std::move(list));
            break;
        }
    }
    // The creation time always comes from the chat itself; only a chat
    // that carries none anywhere takes the time of this save.
    double& created = left ? left->created : created_;
    if (created <= 0) {
        created = updated;
        for (const ChatMeta& c : store_.chats())
            if (c.id == chat && c.createdAt.value_or(0) > 0) {
                created = *c.createdAt;
                break;
            }
    }
    const QString& title = left ? left->title : title_;
    ChatSaver::Body body;
    body.title = title.isEmpty() ? ChatDocument::defaultTitle() : title;
    body.created = created;
    body.updated = updated;
    body.messages = left ? stored(left->raw, left->foreign) : stored(raw_, foreign_);
    body.era = era;
    if (!saver_) {
        saver_ = std::make_unique<ChatSaver>();
        saver_->stored = [this](const QString& c) { unstored_.remove(c); };
    }
    noteWritten(chat);
    saver_->save(&store_, chat, std::move(body));
}

QList<QJsonObject> ChatSession::wire() const {
    return ProviderHistory::wire(raw_);
}

QJsonArray ChatSession::stored(const QList<QJsonObject>& raw, const QList<QPair<qsizetype, QJsonValue>>& foreign) {
    const QList<QJsonObject> entries = ChatDocument::forServer(raw);
    QJsonArray out;
    qsizetype f = 0;
    for (qsizetype i = 0; i <= entries.size(); ++i) {
        while (f < foreign.size() && foreign.at(f).first <= i) out.append(foreign.at(f++).second);
        if (i < entries.size()) out.append(entries.at(i));
    }
    while (f < foreign.size()) out.append(foreign.at(f++).second);
    return out;
}

void ChatSession::reload() {
    if (load_ != Load::failed || !currentId_ || !loadRetryable_) return;
    [](QPointer<ChatSession> self, QString chat) -> QCoro::Task<void> {
        if (self) co_await self->open(chat);
    }(this, *currentId_);
}

QCoro::Task<void> ChatSession::open(std::optional<QString> id) {
    if (!id) co_return;
    stopLeaving();
    endLoad();
    const quint64 generation = loadGeneration_;
    currentId_ = *id;
    store_.setError(std::nullopt);
    // Nothing of the chat that was open may survive into this one: a turn
    // that ends now finds neither its entries nor its title here.
    raw_.clear();
    foreign_.clear();
    title_.clear();
    created_ = 0;
    setLoad(Load::loading);
    store_.setMessages({});
    store_.setPage(Page::code);

    QPointer<ChatSession> self(this);
    const QString chat = *id;
    auto overtaken = [&] { return !self || self->loadGeneration_ != generation || self->currentId_ != chat; };
    std::optional<OpenedChat> opened;
    for (;;) {
        // The chat's stopped turn is still closing: it opens from the save
        // that turn makes, never from a read that lacks the turn.
        if (left_ && left_->id == chat && turnClosed_) {
            const TaskHandle closed = turnClosed_;
            if (!closed->isCancelled()) co_await qCoro(closed.get(), &CancelFlag::cancelled);
            if (overtaken()) co_return;
        }
        const quint64 mark = written_;
        // A save of the chat under way or waiting holds turns the service may
        // not have yet, and the next save is built from what opens here: the
        // chat opens from the newest body taken, never from a read.
        std::optional<ChatSaver::Body> kept = saver_ ? saver_->newest(chat) : std::nullopt;
        if (kept) {
            QFuture<std::optional<OpenedChat>> making = QtConcurrent::run(keptStored, std::move(*kept));
            opened = co_await making;
            if (overtaken()) co_return;
        } else {
            QByteArray body;
            std::exception_ptr failure;
            try {
                API& api = API::shared();
                std::function<void(Transfer*)> started = [self](Transfer* t) {
                    if (self) self->loadTransfer_ = t;
                };
                QCoro::Task<QByteArray> fetch = api.send(
                    api.request(QStringLiteral("/api/chats/") + API::segment(chat), "GET"), std::move(started));
                body = co_await std::move(fetch);
            } catch (...) {
                failure = std::current_exception();
            }
            if (overtaken()) co_return;
            loadTransfer_.clear();
            if (writtenAt_.value(chat, 0) > mark) continue;
            if (failure) {
                failLoad(failure);
                co_return;
            }
            // An imported session can make a chat of a hundred megabytes: it
            // is read and turned into messages off the main thread.
            QFuture<std::optional<OpenedChat>> reading = QtConcurrent::run(readStored, std::move(body));
            opened = co_await reading;
            if (overtaken()) co_return;
        }
        // A save taken while the chat was read holds more than what was read.
        if (writtenAt_.value(chat, 0) <= mark) break;
    }
    if (!opened) {
        failLoad(std::make_exception_ptr(APIError::undecodable()));
        co_return;
    }
    const QJsonObject& stored = opened->stored;
    raw_ = std::move(opened->raw);
    foreign_ = std::move(opened->foreign);

    const ChatMeta* meta = nullptr;
    for (const ChatMeta& c : store_.chats())
        if (c.id == chat) {
            meta = &c;
            break;
        }
    // The service's own title and creation time are kept when the list does
    // not have the chat; a time is made up only when nothing carries one.
    const QJsonValue storedTitle = stored.value(QStringLiteral("title"));
    if (meta)
        title_ = meta->title;
    else
        title_ = storedTitle.isString() ? storedTitle.toString() : QString();
    // A time of 0 or less is no time: saving it would reset the chat's.
    auto usable = [](const QJsonValue& v) { return v.isDouble() && v.toDouble() > 0; };
    std::optional<double> when;
    if (meta && meta->createdAt.value_or(0) > 0) when = meta->createdAt;
    for (const QString& key : {QStringLiteral("created"), QStringLiteral("createdAt")}) {
        if (!when && usable(stored.value(key))) when = stored.value(key).toDouble();
    }
    if (!when && !raw_.isEmpty() && usable(raw_.first().value(QStringLiteral("createdAt"))))
        when = raw_.first().value(QStringLiteral("createdAt")).toDouble();
    created_ = when.value_or(ChatDocument::nowMs());
    setLoad(Load::ready);
    store_.setMessages(std::move(opened->messages));
}

}  // namespace tavlen
