// A picture made as a turn of the open chat.
#include <QCoroSignal>
#include <QPointer>

#include "engine/chat_document.h"
#include "engine/chat_session.h"
#include "engine/failure_text.h"
#include "service/api.h"
#include "service/transfer.h"
#include "state/store.h"

namespace tavlen {

namespace {
const QString kSaved = QStringLiteral("Готово. Картинка сохранена в Библиотеке.");
const QString kNotSaved = QStringLiteral("Картинка получена, но не сохранена в Библиотеке.");

struct PictureResult {
    std::optional<API::Picture> picture;
    std::exception_ptr failure;
    bool finished = false;
};

// Sets the picture of the answer's message while its chat is open.
void showImage(ChatSession& session, const QString& chat, const QString& aid, const std::optional<QString>& image) {
    if (session.currentId() != chat) return;
    Store& store = session.store();
    QList<Message> list = store.messages();
    for (Message& m : list) {
        if (m.id == aid) {
            m.image = image;
            store.setMessages(std::move(list));
            return;
        }
    }
}
}  // namespace

void ChatSession::makePicture(const QString& text, const std::optional<QString>& aspect) {
    if (store_.running() || !canTakeTurn()) return;
    store_.setError(std::nullopt);
    const double now = ChatDocument::nowMs();
    const QString chat = ensureChat(text, now);
    const QString uid = ChatDocument::newId();
    const QString aid = ChatDocument::newId();
    raw_.append(ChatDocument::userEntry(uid, text, now));
    raw_.append(ChatDocument::placeholder(aid, std::nullopt, now));
    QList<Message> list = store_.messages();
    list.append(ChatDocument::userMessage(uid, text));
    Message answerMessage;
    answerMessage.id = aid;
    answerMessage.role = Message::Role::assistant;
    answerMessage.streaming = true;
    list.append(answerMessage);
    store_.setMessages(std::move(list));
    store_.setRunning(true);
    auto flag = std::make_shared<CancelFlag>();
    openTurn(flag);
    pictureTurn(this, flag, text, aspect, chat, aid, title_);
}

void ChatSession::linkPicture(const QString& chat, const QString& aid, const QString& pictureId) {
    // The turn's own chat: the open one, or the one it was stopped in.
    QList<QJsonObject>* raw = left_ && left_->id == chat ? &left_->raw : currentId_ == chat ? &raw_ : nullptr;
    if (!raw) return;
    for (QJsonObject& entry : *raw) {
        const QJsonValue id = entry.value(QStringLiteral("id"));
        if (id.isString() && id.toString() == aid) {
            entry.insert(QStringLiteral("appImage"), pictureId);
            return;
        }
    }
}

QCoro::Task<void> ChatSession::pictureTurn(QPointer<ChatSession> self, TaskHandle flag, QString prompt,
                                           std::optional<QString> aspect, QString chat, QString aid,
                                           QString chatTitle) {
    // The request runs on by itself, so that Stop ends the turn at once and
    // ends the request with it.
    auto result = std::make_shared<PictureResult>();
    auto arrived = std::make_shared<CancelFlag>();
    auto transfer = std::make_shared<QPointer<Transfer>>();
    [](std::shared_ptr<PictureResult> result, std::shared_ptr<CancelFlag> arrived,
       std::shared_ptr<QPointer<Transfer>> transfer, QString prompt,
       std::optional<QString> aspect) -> QCoro::Task<void> {
        try {
            // The hook and the task are named first: this compiler destroys a
            // temporary with a destructor twice when it sits inside the co_await
            // expression, which freed the shared handle under us.
            std::function<void(Transfer*)> started = [transfer](Transfer* t) { *transfer = t; };
            QCoro::Task<API::Picture> request = API::shared().picture(prompt, aspect, std::move(started));
            result->picture = co_await std::move(request);
        } catch (...) {
            result->failure = std::current_exception();
        }
        result->finished = true;
        arrived->cancel();
    }(result, arrived, transfer, prompt, aspect);

    if (!result->finished && !flag->isCancelled()) {
        CancelFlag either;
        QObject::connect(arrived.get(), &CancelFlag::cancelled, &either, &CancelFlag::cancel);
        QObject::connect(flag.get(), &CancelFlag::cancelled, &either, &CancelFlag::cancel);
        co_await qCoro(&either, &CancelFlag::cancelled);
    }
    if (!self) co_return;

    if (!result->finished) {
        // Stopped: by the user, by opening another chat, or with the account
        // it was asked under. The request ends here, so the picture is
        // neither made to be paid for nor stored (in a library that may be
        // the next account's by the time it came).
        if (*transfer) (*transfer)->cancel();
        showImage(*self, chat, aid, std::nullopt);
        self->finish(chat, aid, QString(), true, {}, {});
        co_return;
    }
    if (result->failure) {
        std::optional<APIError> error;
        try {
            std::rethrow_exception(result->failure);
        } catch (const APIError& e) {
            error = e;
        } catch (...) {
        }
        if (self->currentId_ == chat && !flag->isCancelled()) self->store_.setError(failureText(result->failure));
        if (error && error->isUnauthorized()) self->store_.setPhase(Store::Phase::signedOut);
        showImage(*self, chat, aid, std::nullopt);
        self->finish(chat, aid, QString(), true, {}, {});
        co_return;
    }
    const std::optional<Picture> stored =
        self->store_.library().add(result->picture->data, result->picture->mediaType, prompt, chat, chatTitle);
    showImage(*self, chat, aid, stored ? std::optional<QString>(stored->id) : std::nullopt);
    if (stored) {
        self->linkPicture(chat, aid, stored->id);
        self->finish(chat, aid, kSaved, false, {}, {});
    } else {
        // The picture came but the library could not keep it: the turn
        // failed. It closes as every failed turn does, without text, so the
        // stored chat reopens as it showed; the error line says what
        // happened while the chat is open.
        if (self->currentId_ == chat && !flag->isCancelled()) self->store_.setError(kNotSaved);
        self->finish(chat, aid, QString(), true, {}, {});
    }
}

}  // namespace tavlen
