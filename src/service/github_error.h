#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

namespace tavlen {

// The error of the GitHub calls made through the service's proxy. Its
// description is `message`, the complete user text, unchanged.
class GitHubError : public std::exception {
public:
    GitHubError(int status, QString message);

    // GitHub is not connected to the account, or its token was revoked.
    static GitHubError notConnected();
    // A failed JSON call: "GitHub: " and the reply's message (or "HTTP " and
    // the status, when it has none or its words come to nothing), with the
    // access hint for 403 and 404, before which the message keeps at most
    // `kWordsBeforeAdvice` characters.
    static GitHubError failed(int status, const QString& message);
    static constexpr qsizetype kWordsBeforeAdvice = 100;

    int status = 0;
    QString message;

    QString errorDescription() const { return message; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    QByteArray what_;
};

}  // namespace tavlen
