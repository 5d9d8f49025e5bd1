#pragma once
// The service as two accounts keep it, played on a ServiceDouble, so that a
// test sees a request land in the wrong account. The client holds one
// session; it serves the first account until a key of the other is chosen
// (POST /api/account/keys/select), from the moment that request arrives,
// whenever its reply goes; DELETE /api/auth/token ends it, and from then on
// every request lands in no account and is answered 401.
//
//   TwoAccounts two(svc);            // serving "a"
//   ... the test leaves the account while a reply is held ...
//   EXPECT_TRUE(two.landedAfter("POST /api/account/keys/select", "PUT /api/chats/").isEmpty());
//
// Each account has its id, name, balance, scope, chats (a list entry and the
// stored chat, which a PUT replaces in the account serving it) and memory;
// the keys list shows both keys, the one serving marked selected. Every
// request is noted with the account it landed in.
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "support/service_double.h"

class TwoAccounts {
public:
    struct Account {
        int id = 0;
        // The key's user id in the keys list.
        int keyId = 0;
        QString name;
        double balance = 0;
        QMap<QString, QJsonObject> chats;  // the stored chats, by id
        QString memory;
    };
    struct Landed {
        QByteArray method;
        QByteArray path;  // without the query
        QString account;  // "a", "b", or empty: no account
        QByteArray what() const { return method + ' ' + path; }
    };

    explicit TwoAccounts(ServiceDouble& svc);

    Account a, b;
    // The account the session serves now: "a", "b", or empty.
    QString serving = QStringLiteral("a");
    QList<Landed> landed;
    // Requests ("METHOD /path") answered 500 for now.
    QSet<QByteArray> failing;

    Account& of(const QString& which) { return which == QLatin1String("b") ? b : a; }
    // The account's list entry of one chat and the chat as stored.
    static QJsonObject chat(const QString& id, const QString& title, double updated,
                            const QStringList& turns = {});
    // The requests that landed after the first `ending` ("METHOD /path"),
    // whose "METHOD /path" begins with `prefix` ("" for any).
    QList<Landed> landedAfter(const QByteArray& ending, const QByteArray& prefix = {}) const;
    // The requests beginning with `prefix` that landed in `account`.
    QList<Landed> landedIn(const QString& account, const QByteArray& prefix) const;

private:
    QJsonObject accountJson(const Account& x) const;
    // What the double's signal is heard through: it goes with this object.
    QObject context_;
};
