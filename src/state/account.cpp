/*
 * Answers what the store knows of the signed-in account: which account a request belongs to, and
 * the name and balance as text. A stamp taken by under() can be handed to left() later, which
 * tells whether the account has changed since. The texts fall back to a general word or a dash
 * where data is missing.
 */
#include <QLocale>
#include <QPointer>
#include <cmath>

#include "service/fmt.h"
#include "engine/open_writes.h"
#include "service/account_gate.h"
#include "service/paths.h"
#include "state/store.h"

namespace tavlen {

Store::Under Store::under() const {
    Under u{OpenWrites::instance().era(), std::nullopt};
    if (account_ && account_->id) u.key = *account_->id;
    return u;
}

bool Store::left(const Under& asked) const {
    // A closed gate counts as having left even when the stamp still matches.
    return asked != under() || AccountGate::closed();
}

QString Store::userName() const {
    if (!account_) return "Ключ Tavlen";
    if (const std::optional<Profile>& p = account_->profile) {
        if (p->name) return *p->name;
        if (p->login) return *p->login;
        if (p->email) return *p->email;
        // A profile without name, login or email ends here; the key prefix serves accounts with no
        // profile at all.
        return "Аккаунт";
    }
    if (account_->key_prefix) return "Ключ " + *account_->key_prefix + QChar(0x2026);
    return "Ключ Tavlen";
}

QString Store::balanceShort() const {
    if (!account_ || !account_->balance || !Fmt::fits(*account_->balance)) return QString(QChar(0x2014));
    const double b = *account_->balance;
    if (b >= 1'000'000) return QString::asprintf("%.2fM", b / 1'000'000);
    // 12345 gives "12K" here, and 1234 gives "1.2K" below.
    if (b >= 10'000) return QString::asprintf("%.0fK", b / 1'000);
    // One decimal keeps the small thousands as short as their neighbours.
    if (b >= 1'000) return QString::asprintf("%.1fK", b / 1'000);
    return QString::number(*Fmt::integer(b));  // halves away from zero
}

QString Store::balanceText() const {
    if (!account_ || !account_->balance) return QString(QChar(0x2014));
    const std::optional<qint64> b = Fmt::integer(*account_->balance);
    if (!b) return QString(QChar(0x2014));
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    return ru.toString(*b).replace(ru.groupSeparator(), " ");
}

}  // namespace tavlen
