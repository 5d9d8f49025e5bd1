#pragma once
#include <QNetworkCookieJar>
#include <QString>
#include <QUrl>

namespace tavlen {

// The one cookie store of the process. It keeps the service's cookies between
// runs in "cookies.json" in the data folder, readable by the owner only, and
// writes that file whenever its content changes. Cookies without an expiry
// date live for the run only, as a browser keeps them; expired ones are
// dropped.
class CookieJar : public QNetworkCookieJar {
    Q_OBJECT
public:
    // The process's jar, read from the data folder on first use. It is never
    // deleted (the session does not own it).
    static CookieJar* shared();

    explicit CookieJar(const QString& file, QObject* parent = nullptr);

    // Deletes every cookie that would be sent to `url`'s host, whatever its path.
    void removeCookiesForOrigin(const QUrl& url);
    // Deletes every cookie (tests).
    void clear();

    QString file() const { return file_; }

    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override;
    bool insertCookie(const QNetworkCookie& cookie) override;
    bool updateCookie(const QNetworkCookie& cookie) override;
    bool deleteCookie(const QNetworkCookie& cookie) override;

private:
    void load();
    void save() const;

    QString file_;
    bool loading_ = false;
};

}  // namespace tavlen
