/*
 * Gives each failure of a service call one error value with a text for the user and an answer to
 * whether the call may be repeated. The factories fix kind, code and status; errorDescription()
 * picks the text from them, and what() hands out a UTF-8 copy stored beforehand. wrap() brings a
 * caught exception into the same type. ServerMessage prefers the service's own message and falls
 * back on APIError's text. Some texts name a host, which is shared by all errors and changed by
 * setServiceHost().
 */
#include "service/api_error.h"

#include <QUrl>

#include "service/decoding_error.h"
#include "service/outside_words.h"
#include "service/translation.h"

namespace tavlen {

namespace {

// The code decides before the status: a listed code gives its own text whatever the status. An
// unknown code falls through, so "desktop" with 400 gets the general text, and with 402 it would
// get the balance text.
QString serverText(const std::optional<QString>& code, int status) {
    if (code) {
        static const std::pair<const char*, const char*> byCode[] = {
            {"insufficient_balance", "Недостаточно токенов. Пополните баланс."},
            {"photo_daily_free", "Бесплатные картинки на сегодня закончились. Они вернутся завтра."},
            {"invalid_key", "Ключ не подошёл. Проверьте, что он скопирован целиком (tv_live_…)."},
            {"too_large", "Файл слишком большой. Попробуйте поменьше."},
            {"support_rate", "Слишком много вопросов подряд. Попробуйте чуть позже."},
            {"no_key", "К аккаунту не привязан ключ Tavlen. Привяжите его в кабинете, раздел «Настройки»."},
            {"model_not_found", "Эта модель сейчас недоступна. Выберите другую."},
            {"invalid_token", "Нужно войти заново."},
            {"key_blocked", "Нужно войти заново."},
            {"invalid_id", "У этой записи неподходящий идентификатор, запрос не отправлен."},
        };
        for (const auto& [c, text] : byCode)
            if (*code == QLatin1String(c)) return QString::fromUtf8(text);
    }
    if (status == 402) return QStringLiteral("Недостаточно токенов. Пополните баланс.");
    return QStringLiteral("Не удалось ответить. Попробуйте ещё раз.");
}

}  // namespace

APIError::APIError(Kind kind, std::optional<QString> code, int status, int connectionCode)
    : kind_(kind), code_(std::move(code)), status_(status), connectionCode_(connectionCode) {
    // what() is noexcept and returns a bare pointer, so the bytes are made here and live as long
    // as the error. They keep the host in use at construction, while errorDescription() reads the
    // current one.
    what_ = errorDescription().toUtf8();
}

APIError APIError::server(std::optional<QString> code, int status) {
    return APIError(Kind::server, std::move(code), status, 0);
}
APIError APIError::connection(int code) {
    return APIError(Kind::connection, std::nullopt, 0, code);
}
APIError APIError::unauthorized() {
    return APIError(Kind::unauthorized, std::nullopt, 0, 0);
}
APIError APIError::network() {
    return APIError(Kind::network, std::nullopt, 0, 0);
}
APIError APIError::undecodable() {
    APIError e(Kind::network, std::nullopt, 0, 0);
    e.undecodable_ = true;
    // The constructor ran while undecodable_ was still false and stored the no-connection text, so
    // what_ has to be made again after the flag is set.
    e.what_ = e.errorDescription().toUtf8();
    return e;
}

namespace {
// Written on the main thread when the shared client is made; errors are
// made where the replies arrive, on the same thread.
QString& hostInUse() {
    static QString host = QUrl(QStringLiteral(TAVLEN_ORIGIN)).host();
    return host;
}
}  // namespace

QString APIError::serviceHost() {
    return hostInUse();
}

void APIError::setServiceHost(const QString& host) {
    // An empty host leaves the former one in place, so the texts never lose the name they are
    // built around.
    if (!host.isEmpty()) hostInUse() = host;
}

QString APIError::errorDescription() const {
    switch (kind_) {
        case Kind::server:
            return serverText(code_, status_);
        case Kind::connection:
            if (connectionCode_ == -1009)
                return QStringLiteral("Нет интернета. Проверьте подключение (код %1).").arg(connectionCode_);
            if (connectionCode_ == -1001)
                return QStringLiteral("%1 долго не отвечает. Попробуйте ещё раз (код %2).")
                    .arg(serviceHost())
                    .arg(connectionCode_);
            return QStringLiteral("Связь с %1 оборвалась. Попробуйте ещё раз (код %2).")
                .arg(serviceHost())
                .arg(connectionCode_);
        case Kind::unauthorized:
            return QStringLiteral("Нужно войти заново.");
        case Kind::network:
            // The one text of this cause, wherever it is told.
            if (undecodable_) return L("The service's reply could not be read.");
            return QStringLiteral("Нет связи с %1. Проверьте интернет и попробуйте ещё раз.").arg(serviceHost());
    }
    return {};
}

bool APIError::retryable() const {
    switch (kind_) {
        case Kind::server: {
            // Comes before the status because a repeat cannot succeed until the balance is topped
            // up: this code with status 503 gives false, although 503 is listed below.
            if (code_ && *code_ == QLatin1String("insufficient_balance")) return false;
            static constexpr int statuses[] = {0, 408, 425, 429, 500, 502, 503, 504, 520, 522, 524, 529};
            return std::find(std::begin(statuses), std::end(statuses), status_) != std::end(statuses);
        }
        case Kind::connection:
        case Kind::network:
            return true;
        case Kind::unauthorized:
            return false;
    }
    return false;
}

const char* APIError::what() const noexcept {
    return what_.constData();
}

// Rethrowing is the way to learn the type behind the pointer. A null pointer throws nothing and
// ends, like an exception of unknown type, at the network error on the last line.
APIError APIError::wrap(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const APIError& e) {
        return e;
    } catch (const DecodingError&) {
        return APIError::undecodable();
    } catch (...) {
    }
    return APIError::network();
}

ServerMessage::ServerMessage(std::optional<QString> code, std::optional<QString> message, int status)
    : code(std::move(code)), message(std::move(message)), status(status) {}

QString ServerMessage::errorDescription() const {
    // The service's own words, as they may be shown; words that leave
    // nothing to show give way to the status's text.
    if (message) {
        // L looks up the message as the service wrote it, before OutsideWords::shown works on it;
        // in the other order a changed message could miss its entry in the table.
        const QString words = OutsideWords::shown(L(*message));
        if (!words.isEmpty()) return words;
    }
    return APIError::server(code, status).errorDescription();
}

const char* ServerMessage::what() const noexcept {
    // Made afresh at each call, since the public fields may have changed. The pointer holds only
    // until the next what() on this object or the object's end.
    what_ = errorDescription().toUtf8();
    return what_.constData();
}

}  // namespace tavlen
