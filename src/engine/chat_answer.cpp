// The plain answer run: memory, system prompt, the streamed answer with its
// retries before any text arrived, and the hand-over to finish.
#include <QPointer>

#include "engine/back_off.h"
#include "engine/stream_wait.h"
#include "engine/unless_stopped.h"
#include "engine/chat_document.h"
#include "engine/failure_text.h"
#include "service/api.h"
#include "service/paced_show.h"
#include "service/shared_text.h"
#include "service/stream.h"
#include "engine/chat_session.h"
#include "state/store.h"

namespace tavlen {

namespace {

// The first message with `id` gets `text`, while the turn's chat is open.
void showText(ChatSession& session, const QString& chat, const QString& aid, const QString& text) {
    if (session.currentId() != chat) return;
    Store& store = session.store();
    QList<Message> list = store.messages();
    for (Message& m : list) {
        if (m.id == aid) {
            m.text = text;
            store.setMessages(std::move(list));
            return;
        }
    }
}

QCoro::Task<void> run(QPointer<ChatSession> self, TaskHandle flag, QString chat, QString aid, QString model,
                      QList<QJsonObject> messages) {
    // Shown once a frame, the text is shared with the store, the transcript
    // and its document; a piece is written after what they hold, never
    // copying the answer.
    GrowingText text;
    QCoro::Task<QString> asked = API::shared().memory();
    QCoro::Task<std::optional<QString>> fetched = unlessStopped(std::move(asked), flag);
    const std::optional<QString> fetchedMemory = co_await std::move(fetched);
    const QString memory = fetchedMemory.value_or(QString());
    if (!self) co_return;
    int attempt = 0;
    for (;;) {
        // Nothing that costs the user is asked for once the turn was stopped.
        if (flag->isCancelled()) {
            self->finish(chat, aid, text.text(), false, {}, {});
            co_return;
        }
        auto stream = API::shared().stream(model, self->systemPrompt(memory), messages);
        PacedShow pace([&] {
            if (self) showText(*self, chat, aid, text.text());
        });
        auto onEvent = [&](const StreamEvent& event) {
            if (!self) return false;
            if (event.isText()) {
                text += event.text;
                pace.request();
            }
            return true;
        };
        auto reading = readStream<StreamEvent>(stream, flag, onEvent);
        const StreamEnd end = co_await std::move(reading);
        const std::exception_ptr failure = end.failure;
        if (!self) co_return;
        // Every way on from here hands the whole text to `finish` (or has none).
        pace.drop();
        if (!failure) {
            self->finish(chat, aid, text.text(), false, {}, {});
            co_return;
        }
        std::optional<APIError> error;
        try {
            std::rethrow_exception(failure);
        } catch (const APIError& e) {
            error = e;
        } catch (...) {
        }
        if (text.isEmpty() && attempt < 3 && !flag->isCancelled() && error && error->retryable()) {
            co_await backOff(retryDelaysMs[attempt], flag);
            if (!self) co_return;
            ++attempt;
            continue;
        }
        const bool cancelled = flag->isCancelled();
        if (!cancelled && self->currentId() == chat) self->store().setError(failureText(failure));
        if (error && error->isUnauthorized()) self->store().setPhase(Store::Phase::signedOut);
        self->finish(chat, aid, text.text(), !cancelled, {}, {});
        co_return;
    }
}
}  // namespace

std::shared_ptr<CancelFlag> ChatSession::beginTurn(const QString& aid, const QString& model, double now) {
    raw_.append(ChatDocument::placeholder(aid, model, now));
    Message m;
    m.id = aid;
    m.role = Message::Role::assistant;
    m.streaming = true;
    m.model = model;
    QList<Message> list = store_.messages();
    list.append(m);
    store_.setMessages(std::move(list));
    store_.setRunning(true);
    auto flag = std::make_shared<CancelFlag>();
    openTurn(flag);
    return flag;
}

void ChatSession::answer(const QString& chat, double now) {
    const Workspace& ws = store_.workspace();
    if (ws.repo() && ws.connected() != std::optional<bool>(false)) {
        agent(chat, now);
        return;
    }
    const QList<QJsonObject> history = wire();
    const QString aid = ChatDocument::newId();
    const QString turnModel = store_.model();
    auto flag = beginTurn(aid, turnModel, now);
    run(this, flag, chat, aid, turnModel, history);
}

}  // namespace tavlen
