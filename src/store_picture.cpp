// Picture making: for the studio, and as a turn of the open chat.
#include <QCoroSignal>
#include <QPointer>

#include "engine/chat_document.h"
#include "engine/failure_text.h"
#include "service/api.h"
#include "store.h"

namespace tavlen {

namespace {
const QString kSaved = QStringLiteral("Готово. Картинка сохранена в Библиотеке.");
const QString kNotSaved = QStringLiteral("Картинка получена, но не сохранена в Библиотеке.");

using Done = std::function<void(std::optional<Picture>, std::optional<QString>)>;

// Shared by the request and the turn that waits for it, so it outlives whichever ends first. Once
// finished is true, either picture or failure is set.
struct PictureResult {
    std::optional<API::Picture> picture;
    std::exception_ptr failure;
    bool finished = false;
};

// Parameters are taken by value because the coroutine outlives the call in makePicture(). The
// store is held weakly and tested after the request before it is used.
QCoro::Task<void> studio(QPointer<Store> self, QString prompt, std::optional<QString> aspect, Done done) {
    API::Picture picture;
    try {
        picture = co_await API::shared().picture(prompt, aspect);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self) co_return;
        // Rethrown only to learn the type: an unauthorized reply signs the store out, other
        // exceptions fall through, and done gets the failure text either way.
        try {
            std::rethrow_exception(failure);
        } catch (const APIError& e) {
            if (e.isUnauthorized()) self->setPhase(Store::Phase::signedOut);
        } catch (...) {
        }
        if (done) done(std::nullopt, failureText(failure));
        co_return;
    }
    if (!self) co_return;
    const std::optional<Picture> stored = self->library().add(picture.data, picture.mediaType, prompt);
    // If the library returns no picture, done receives none for both arguments. It runs before the
    // balance is read again, so the caller does not wait for that second request.
    if (done) done(stored, std::nullopt);
    co_await self->refreshBalance();
}

// Sets the picture of the answer's message while its chat is open.
void showImage(Store& store, const QString& chat, const QString& aid, const std::optional<QString>& image) {
    if (store.currentId != chat) return;
    QList<Message> list = store.messages();
    for (Message& m : list) {
        if (m.id == aid) {
            m.image = image;
            store.setMessages(std::move(list));
            return;
        }
    }
}

QCoro::Task<void> inChat(QPointer<Store> self, TaskHandle flag, QString prompt, std::optional<QString> aspect,
                         QString chat, QString aid, QString chatTitle) {
    // The request runs on by itself, so that Stop ends the turn at once; a
    // picture that arrives after that is still kept in the library.
    auto result = std::make_shared<PictureResult>();
    // Used here as a one-time "request has ended" signal, not as a cancellation; it fires after a
    // failure too.
    auto arrived = std::make_shared<CancelFlag>();
    QPointer<Library> library = &self->library();
    // The lambda captures nothing and takes all it needs as parameters. Those are copied into the
    // coroutine's frame, whereas captures would vanish with the temporary lambda at the first
    // suspension.
    [](std::shared_ptr<PictureResult> result, std::shared_ptr<CancelFlag> arrived, QString prompt,
       std::optional<QString> aspect) -> QCoro::Task<void> {
        try {
            result->picture = co_await API::shared().picture(prompt, aspect);
        } catch (...) {
            result->failure = std::current_exception();
        }
        // Must be set before the signal below, whose receivers read the result at once.
        result->finished = true;
        arrived->cancel();
    }(result, arrived, prompt, aspect);

    // Waiting is right only while neither event has happened: a signal sent before the connections
    // exist would be missed and the turn would never resume. The local flag joins both signals
    // into one that can be awaited.
    if (!result->finished && !flag->isCancelled()) {
        CancelFlag either;
        QObject::connect(arrived.get(), &CancelFlag::cancelled, &either, &CancelFlag::cancel);
        QObject::connect(flag.get(), &CancelFlag::cancelled, &either, &CancelFlag::cancel);
        co_await qCoro(&either, &CancelFlag::cancelled);
    }
    if (!self) co_return;

    // The result decides, not the flag: a picture that has already arrived is used even if Stop
    // was pressed as well.
    if (!result->finished) {
        // Stopped while the picture was being made.
        QObject::connect(
            arrived.get(), &CancelFlag::cancelled, library.data(), [result, library, prompt, chat, chatTitle] {
                // A request that fails after Stop leaves no picture and is passed over silently.
                if (library && result->picture)
                    library->add(result->picture->data, result->picture->mediaType, prompt, chat, chatTitle);
            });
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
        // The error text belongs to the open chat and is withheld after Stop or a change of chat,
        // while signing out below applies regardless.
        if (self->currentId == chat && !flag->isCancelled()) self->setError(failureText(result->failure));
        if (error && error->isUnauthorized()) self->setPhase(Store::Phase::signedOut);
        showImage(*self, chat, aid, std::nullopt);
        self->finish(chat, aid, QString(), true, {}, {});
        co_return;
    }
    const std::optional<Picture> stored =
        self->library().add(result->picture->data, result->picture->mediaType, prompt, chat, chatTitle);
    showImage(*self, chat, aid, stored ? std::optional<QString>(stored->id) : std::nullopt);
    // Without a stored picture the closing text is still not empty, so finish() needs its last
    // argument true to set the failed mark.
    if (stored) {
        // The id must enter the stored entry before finish(), which saves raw. If another chat is
        // open by now, no entry matches and finish() drops the turn; the picture stays in the
        // library.
        for (QJsonObject& entry : self->raw) {
            const QJsonValue id = entry.value(QStringLiteral("id"));
            if (id.isString() && id.toString() == aid) {
                entry.insert(QStringLiteral("appImage"), stored->id);
                break;
            }
        }
        self->finish(chat, aid, kSaved, false, {}, {});
    } else {
        // The user must not read that the picture is in the library when it is not.
        self->finish(chat, aid, kNotSaved, true, {}, {}, true);
    }
}
}  // namespace

// Only the studio form calls done; the in-chat form reports through the answer's message. A blank
// prompt returns without calling it.
void Store::makePicture(const QString& prompt, const std::optional<QString>& aspect, bool inChatForm,
                        std::function<void(std::optional<Picture>, std::optional<QString>)> done) {
    const QString text = prompt.trimmed();
    if (text.isEmpty()) return;
    if (!inChatForm) {
        // A picture is paid for when it is made: none is asked for while
        // there is nowhere to keep it.
        if (!library_->dir()) {
            if (done) done(std::nullopt, QStringLiteral("Библиотека недоступна: картинку негде сохранить."));
            return;
        }
        // A QCoro task starts at once and runs on after the returned object is dropped, so this
        // does not block.
        studio(this, text, aspect, std::move(done));
        return;
    }
    if (running_) return;
    setError(std::nullopt);
    const double now = ChatDocument::nowMs();
    const QString chat = ensureChat(text, now);
    const QString uid = ChatDocument::newId();
    const QString aid = ChatDocument::newId();
    raw.append(ChatDocument::userEntry(uid, text, now));
    // The placeholder and the streaming message below share aid, which lets finish() close both.
    raw.append(ChatDocument::placeholder(aid, std::nullopt, now));
    QList<Message> list = messages_;
    list.append(ChatDocument::userMessage(uid, text));
    Message answerMessage;
    answerMessage.id = aid;
    answerMessage.role = Message::Role::assistant;
    answerMessage.streaming = true;
    list.append(answerMessage);
    setMessages(std::move(list));
    setRunning(true);
    auto flag = std::make_shared<CancelFlag>();
    // Published before the turn starts, so that stop() and open() can cancel it from its first
    // suspension on.
    task = flag;
    inChat(this, flag, text, aspect, chat, aid, title);
}

}  // namespace tavlen
