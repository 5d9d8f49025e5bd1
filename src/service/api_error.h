#pragma once
#include <QString>
#include <exception>
#include <optional>

namespace tavlen {

// The error of every typed service call and of the streamed answers. Its
// description is the Russian text that toasts, banners and dialogs show, and
// `retryable()` tells a caller whether the failed call may be made again.
class APIError : public std::exception {
public:
    enum class Kind {
        server,        // the service answered outside 200…299 (status 0: the reply was not HTTP)
        connection,    // the transfer failed; `connectionCode()` is the platform code (-1009, -1001…)
        unauthorized,  // the service answered 401
        network,       // the transfer failed in any other way
    };

    static APIError server(std::optional<QString> code, int status);
    static APIError connection(int code);
    static APIError unauthorized();
    static APIError network();
    // A 2xx reply whose body did not decode: a `network` error, since the
    // call may be made again, but told as a reply that could not be read,
    // because the user's connection worked.
    static APIError undecodable();

    Kind kind() const { return kind_; }
    bool isServer() const { return kind_ == Kind::server; }
    bool isConnection() const { return kind_ == Kind::connection; }
    bool isUnauthorized() const { return kind_ == Kind::unauthorized; }
    bool isNetwork() const { return kind_ == Kind::network; }

    // `server`: the error code that the reply body named, if any.
    const std::optional<QString>& code() const { return code_; }
    // `server`: the HTTP status (0 when the reply was not HTTP).
    int status() const { return status_; }
    // `connection`: the platform code of the failed transfer.
    int connectionCode() const { return connectionCode_; }

    // The user text, always present.
    QString errorDescription() const;
    bool retryable() const;

    // The user text as UTF-8, so an uncaught error still says something useful.
    const char* what() const noexcept override;

    // Any error of a transfer as an APIError: an APIError as it is, anything
    // else `network` (the same as `API::wrap`).
    static APIError wrap(std::exception_ptr error);

    // The host that the connection texts name: the one the shared client
    // talks to (the built-in origin's until the client says otherwise).
    static QString serviceHost();
    // Set by the shared client whenever its origin is chosen.
    static void setServiceHost(const QString& host);

private:
    APIError(Kind kind, std::optional<QString> code, int status, int connectionCode);

    Kind kind_;
    std::optional<QString> code_;
    int status_ = 0;
    int connectionCode_ = 0;
    bool undecodable_ = false;
    QByteArray what_;
};

// The error of the general JSON call: what the service wrote into a failed
// reply. Its description is the service's message in Russian where the
// translation table has it, else the text of the matching `APIError.server`.
class ServerMessage : public std::exception {
public:
    ServerMessage(std::optional<QString> code, std::optional<QString> message, int status);

    std::optional<QString> code;
    std::optional<QString> message;
    int status = 0;

    QString errorDescription() const;
    const char* what() const noexcept override;

private:
    mutable QByteArray what_;
};

}  // namespace tavlen
