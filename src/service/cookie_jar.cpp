/*
 * Keeps a cookie jar in step with a file on disk. The constructor loads the file; after that, each
 * changing call lets the base class alter the cookies in memory and then rewrites the whole file
 * from them. A flag shared by loading and batch inserts turns saving off while it is set.
 */
#include "service/cookie_jar.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkCookie>
#include <QSaveFile>

#include "service/paths.h"

namespace tavlen {

CookieJar* CookieJar::shared() {
    static CookieJar* jar = new CookieJar(Paths::dataDir() + QStringLiteral("/cookies.json"));
    return jar;
}

CookieJar::CookieJar(const QString& file, QObject* parent) : QNetworkCookieJar(parent), file_(file) {
    load();
}

void CookieJar::load() {
    QFile f(file_);
    // With no readable file, as on a first run, the jar starts empty.
    if (!f.open(QIODevice::ReadOnly)) return;
    // One cookie per line in the Set-Cookie form, which keeps every attribute.
    QList<QNetworkCookie> cookies;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.trimmed().isEmpty()) continue;
        for (const QNetworkCookie& c : QNetworkCookie::parseCookies(line)) {
            // A cookie without a domain could not be matched to a host.
            if (c.isSessionCookie() || c.expirationDate() <= now || c.domain().isEmpty()) continue;
            cookies.append(c);
        }
    }
    loading_ = true;
    setAllCookies(cookies);
    loading_ = false;
}

void CookieJar::save() const {
    if (loading_) return;
    QByteArray out;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QNetworkCookie& c : allCookies()) {
        if (c.isSessionCookie() || c.expirationDate() <= now) continue;
        out += c.toRawForm(QNetworkCookie::Full) + '\n';
    }
    // The bytes go to a temporary file that replaces the old one only on commit, so a failed write
    // leaves the previous cookies in place.
    QSaveFile f(file_);
    if (!f.open(QIODevice::WriteOnly)) {
        qWarning("[tavlen] cannot write the cookie file");
        return;
    }
    // Owner-only before any byte is written, so the file is never readable by others.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(out);
    if (!f.commit()) qWarning("[tavlen] cannot write the cookie file");
}

bool CookieJar::setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) {
    // The base class passes each cookie to the virtual insertCookie, whose override saves; with
    // the flag set those saves return at once.
    loading_ = true;  // one write for the whole batch
    const bool changed = QNetworkCookieJar::setCookiesFromUrl(cookies, url);
    loading_ = false;
    if (changed) save();
    return changed;
}

bool CookieJar::insertCookie(const QNetworkCookie& cookie) {
    const bool changed = QNetworkCookieJar::insertCookie(cookie);
    if (changed) save();
    return changed;
}

bool CookieJar::updateCookie(const QNetworkCookie& cookie) {
    const bool changed = QNetworkCookieJar::updateCookie(cookie);
    if (changed) save();
    return changed;
}

bool CookieJar::deleteCookie(const QNetworkCookie& cookie) {
    const bool changed = QNetworkCookieJar::deleteCookie(cookie);
    if (changed) save();
    return changed;
}

void CookieJar::removeCookiesForOrigin(const QUrl& url) {
    const QString host = url.host().toLower();
    QList<QNetworkCookie> keep;
    bool changed = false;
    for (const QNetworkCookie& c : allCookies()) {
        QString domain = c.domain().toLower();
        if (domain.startsWith(QLatin1Char('.'))) domain = domain.mid(1);
        const bool matches = host == domain || host.endsWith(QLatin1Char('.') + domain);
        if (matches)
            changed = true;
        else
            keep.append(c);
    }
    if (!changed) return;
    // Replacing the list bypasses the overrides that save, so the file must be written explicitly.
    setAllCookies(keep);
    save();
}

void CookieJar::clear() {
    setAllCookies({});
    save();
}

}  // namespace tavlen
