// Picture making for the studio; a picture inside the chat is a turn of the
// chat engine.
#include <QPointer>

#include "engine/chat_session.h"
#include "engine/failure_text.h"
#include "service/api.h"
#include "state/store.h"

namespace tavlen {

namespace {
using Done = std::function<void(std::optional<Picture>, std::optional<QString>)>;

QCoro::Task<void> studio(QPointer<Store> self, QString prompt, std::optional<QString> aspect, Done done) {
    API::Picture picture;
    try {
        picture = co_await API::shared().picture(prompt, aspect);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self) co_return;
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
    if (done) done(stored, std::nullopt);
    co_await self->refreshBalance();
}

}  // namespace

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
        studio(this, text, aspect, std::move(done));
        return;
    }
    session_->makePicture(text, aspect);
}

}  // namespace tavlen
