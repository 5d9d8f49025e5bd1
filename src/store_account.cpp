/*
 * Turns the held account into display strings: a user name chosen by fallback, and the balance in
 * a short and a full form, each with a placeholder while the account or balance is absent.
 */
#include <QLocale>
#include <QPointer>
#include <cmath>

#include "service/paths.h"
#include "store.h"

QString Store::userName() const {
    if (!m_account) return "Ключ Tavlen";
    if (const std::optional<Profile>& p = m_account->profile) {
        if (p->name) return *p->name;
        if (p->login) return *p->login;
        if (p->email) return *p->email;
        // A profile without a name, login or email ends here; the key prefix serves only accounts
        // without a profile.
        return "Аккаунт";
    }
    if (m_account->key_prefix) return "Ключ " + *m_account->key_prefix + QChar(0x2026);
    return "Ключ Tavlen";
}

QString Store::balanceShort() const {
    if (!m_account || !m_account->balance) return QString(QChar(0x2014));
    const double b = *m_account->balance;
    // The first threshold that fits wins: 2500000 gives "2.50M", 12345 gives "12K", 1234 gives
    // "1.2K".
    if (b >= 1'000'000) return QString::asprintf("%.2fM", b / 1'000'000);
    if (b >= 10'000) return QString::asprintf("%.0fK", b / 1'000);
    // One decimal keeps the small thousands as short as their neighbours.
    if (b >= 1'000) return QString::asprintf("%.1fK", b / 1'000);
    return QString::number(qint64(std::round(b)));  // halves away from zero
}

QString Store::balanceText() const {
    if (!m_account || !m_account->balance) return QString(QChar(0x2014));
    const double b = *m_account->balance;
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    QString text = ru.toString(b, 'f', 0);
    if (text.isEmpty()) return QString::number(qint64(b));
    // Plain spaces replace the locale's own separator: 1234567 reads "1 234 567".
    return text.replace(ru.groupSeparator(), " ");
}
