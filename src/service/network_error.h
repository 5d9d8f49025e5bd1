#pragma once
#include <QNetworkReply>
#include <optional>

#include "service/api_error.h"

namespace tavlen {

// Maps Qt's transfer failures onto the platform codes that the user texts
// name. HTTP answers are not failures here: their status is read from the
// reply's status attribute by the caller.
namespace NetworkError {
inline constexpr int unknown = -1;
inline constexpr int cancelled = -999;
inline constexpr int timedOut = -1001;
inline constexpr int unsupportedURL = -1002;
inline constexpr int cannotFindHost = -1003;
inline constexpr int cannotConnectToHost = -1004;
inline constexpr int connectionLost = -1005;
inline constexpr int tooManyRedirects = -1007;
inline constexpr int notConnected = -1009;
inline constexpr int cannotParseResponse = -1017;
inline constexpr int insecureRedirect = -1022;
inline constexpr int secureConnectionFailed = -1200;

// How the transfer was ended by the program itself, when it was.
enum class Ending {
    none,       // the transfer ended by itself (Qt's own inactivity time-out included)
    cancelled,  // we aborted it: the caller no longer wants the answer
    timedOut,   // we aborted it because its overall time limit ran out
};

// The platform code of a failed transfer, or none when Qt's error is not a
// transport failure (an HTTP answer, or a failure of an unknown kind).
// `Qt::OperationCanceledError` is our cancellation only when `ending` says so;
// otherwise it is Qt's inactivity time-out and becomes -1001.
std::optional<int> platformCode(QNetworkReply::NetworkError error, Ending ending);

// The failure of a finished reply as an `APIError`, or none when the service
// answered over HTTP (whatever the status) and the body arrived whole.
// A transport failure becomes `connection` with its code; a failure that has
// no platform code becomes `network`; an answer that succeeded but whose body
// Qt could not take in (one that did not decompress) is `undecodable`.
std::optional<APIError> failure(const QNetworkReply* reply, Ending ending);

// The HTTP status from the reply's status attribute, 0 when there was none.
int httpStatus(const QNetworkReply* reply);

// Whether the system says it has no network at all; a transfer that failed
// then is told as -1009, whatever Qt's own error was.
bool systemOffline();
// Stands in for the system's report in tests; none goes back to the system.
void setOfflineForTests(std::optional<bool> offline);
}  // namespace NetworkError

}  // namespace tavlen
