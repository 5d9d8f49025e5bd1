#include "service/github_error.h"

#include "service/outside_words.h"

namespace tavlen {

GitHubError::GitHubError(int status, QString message)
    : status(status), message(std::move(message)), what_(this->message.toUtf8()) {}

GitHubError GitHubError::notConnected() {
    return GitHubError(401, QStringLiteral("GitHub не подключён или токен отозван. Подключите GitHub ещё раз."));
}

GitHubError GitHubError::failed(int status, const QString& message) {
    // Words that come to nothing say no more than no words: the status
    // speaks instead.
    const QString http = QStringLiteral("HTTP ") + QString::number(status);
    if (status != 403 && status != 404) {
        const QString said = OutsideWords::shown(message, OutsideWords::Lines::join);
        return GitHubError(status, QStringLiteral("GitHub: ") + (said.isEmpty() ? http : said));
    }
    // The advice is what the reader can act on: GitHub's words before it are
    // cut to what leaves it whole in the few lines a notice draws.
    QString said = OutsideWords::briefSentence(message, kWordsBeforeAdvice);
    if (said.isEmpty()) said = OutsideWords::briefSentence(http, kWordsBeforeAdvice);
    return GitHubError(status, QStringLiteral("GitHub: ") + said +
                                   QStringLiteral(" Проверьте, что у токена есть доступ к репозиторию "
                                                  "(Contents: read & write)."));
}

}  // namespace tavlen
