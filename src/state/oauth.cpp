/*
 * Connects an extension or GitHub through a browser sign-in: the service gives an address, the
 * browser comes back with a code, and the code is exchanged to finish. The challenge goes out with
 * the start and its verifier with the finish, so both must come from one pair. Failures reach the
 * caller as exceptions.
 */
#include <QJsonObject>
#include <QPointer>
#include <QUrlQuery>

#include "service/api.h"
#include "service/auth_flow.h"
#include "state/store.h"

namespace tavlen {

QCoro::Task<std::optional<J>> Store::connectOAuth(const QString& id) {
    const auto pair = AuthFlow::pkce();
    // Everything taken from `id` is worked out before the first `co_await`: it is a reference, and
    // the caller's string may be gone after a suspension.
    const bool github = id == "github";
    QString start, finish, codeName;
    if (github) {
        start = "/api/github/oauth/start?app=" + pair.challenge + "&for=extensions";
        finish = "/api/github/oauth/finish";
        codeName = "t";
    } else {
        // One path segment, "/" included, as every other id: a slash must
        // not reach another endpoint of the service.
        const QString escaped = API::segment(id);
        start = "/api/extensions/" + escaped + "/oauth/start?app=" + pair.challenge;
        finish = "/api/extensions/" + escaped + "/oauth/finish";
        codeName = "n";
    }
    QPointer<Store> self(this);
    const API::Raw started = co_await API::shared().callRaw(start, "GET", std::nullopt);
    const std::optional<QString> urlText = started.json["url"].str();
    const QUrl url(urlText.value_or(QString()), QUrl::StrictMode);
    if (!urlText || urlText->isEmpty() || !url.isValid() || url.isRelative()) throw APIError::network();
    // The store may have gone during the request, and `auth_` is its member.
    if (!self) throw APIError::network();

    const QUrl callback = co_await auth_->browse(url);
    const QUrlQuery query(callback);
    if (query.hasQueryItem("why")) {
        throw ServerMessage(QStringLiteral("oauth"), query.queryItemValue("why", QUrl::FullyDecoded), 400);
    }
    const QString code = query.queryItemValue(codeName, QUrl::FullyDecoded);
    const QJsonObject body{{codeName, code}, {"verifier", pair.verifier}};
    const API::Raw finished = co_await API::shared().callRaw(finish, "POST", QJsonValue(body));
    // No record comes back for GitHub, so an empty result still means success.
    if (github) co_return std::nullopt;
    co_return finished.json;
}

}  // namespace tavlen
