#include "service/github_error.h"

#include "service/outside_words.h"

namespace tavlen {

GitHubError::GitHubError(int status, QString message)
    : status(status), message(std::move(message)), what_(this->message.toUtf8()) {}

GitHubError GitHubError::notConnected() {
    return GitHubError(401, QStringLiteral("GitHub не подключён или токен отозван. Подключите GitHub ещё раз."));
}

GitHubError GitHubError::failed(int status, const QString& message) {
    QString text = QStringLiteral("GitHub: ") + OutsideWords::shown(message, OutsideWords::Lines::join);
    if (status == 403 || status == 404) {
        text += QStringLiteral(". Проверьте, что у токена есть доступ к репозиторию (Contents: read & write).");
    }
    return GitHubError(status, text);
}

}  // namespace tavlen
