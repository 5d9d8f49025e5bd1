#include "service/network_error.h"

#include <QNetworkInformation>

namespace tavlen {

namespace {
std::optional<bool> g_offlineForTests;
}  // namespace

namespace NetworkError {

bool systemOffline() {
    if (g_offlineForTests) return *g_offlineForTests;
    // Loaded on the first failure, not at start-up: most runs never need it.
    static const bool loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
    return info && info->reachability() == QNetworkInformation::Reachability::Disconnected;
}

void setOfflineForTests(std::optional<bool> offline) {
    g_offlineForTests = offline;
}

std::optional<int> platformCode(QNetworkReply::NetworkError error, Ending ending) {
    using E = QNetworkReply::NetworkError;
    switch (error) {
        case E::NoError:
            return std::nullopt;
        case E::OperationCanceledError:
            // Qt aborts a transfer that waited too long for a byte the same way as
            // a cancel; only our own flag tells the two apart.
            return ending == Ending::cancelled ? cancelled : timedOut;
        case E::TimeoutError:
        case E::ProxyTimeoutError:
            return timedOut;
        case E::HostNotFoundError:
        case E::ProxyNotFoundError:
            return cannotFindHost;
        case E::ConnectionRefusedError:
        case E::ProxyConnectionRefusedError:
        case E::ProxyAuthenticationRequiredError:
        case E::UnknownProxyError:
            return cannotConnectToHost;
        case E::RemoteHostClosedError:
        case E::ProxyConnectionClosedError:
            return connectionLost;
        case E::SslHandshakeFailedError:
            return secureConnectionFailed;
        case E::TemporaryNetworkFailureError:
        case E::NetworkSessionFailedError:
        case E::BackgroundRequestNotAllowedError:
            return notConnected;
        case E::TooManyRedirectsError:
            return tooManyRedirects;
        case E::InsecureRedirectError:
            return insecureRedirect;
        case E::ProtocolUnknownError:
            return unsupportedURL;
        case E::ProtocolFailure:
            return cannotParseResponse;
        default:
            return std::nullopt;
    }
}

int httpStatus(const QNetworkReply* reply) {
    const QVariant v = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return v.isValid() ? v.toInt() : 0;
}

std::optional<APIError> failure(const QNetworkReply* reply, Ending ending) {
    if (ending == Ending::cancelled) return APIError::connection(cancelled);
    if (ending == Ending::timedOut) return APIError::connection(timedOut);
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError) return std::nullopt;
    const int status = httpStatus(reply);
    const bool answered = status != 0;
    // Errors of the network layer (below 100) and of a proxy (1xx) mean the
    // transfer broke, even after the head.
    const bool transport = error < 200 || error == QNetworkReply::UnknownNetworkError;
    if (answered && !transport) {
        // The other ranges restate a failed HTTP status, which the caller
        // reads itself; after a status that succeeded they mean the body
        // could not be taken in (a compressed one that Qt refused to
        // unpack), and what arrived is not the whole answer.
        if (status >= 400) return std::nullopt;
        return APIError::undecodable();
    }
    const auto code = platformCode(error, ending);
    // Without a network every failure has the same cause, and the user's fix
    // is the one that the no-internet text names.
    if (systemOffline()) return APIError::connection(notConnected);
    if (code) return APIError::connection(*code);
    return APIError::network();
}

}  // namespace NetworkError

}  // namespace tavlen
