/*
 * Plays one session over two in-memory accounts: the constructor fills both and registers the
 * routes on the ServiceDouble, and the account routes read or change whichever account `serving`
 * names when they run. Choosing a key and deleting the token change `serving`, and so decide what
 * later requests meet. Each request is also noted with the value of `serving` at the double's
 * signal, and tests query those notes through landedAfter and landedIn. The handlers capture this
 * object, so it has to outlive the requests the double answers with them.
 */
#include "support/two_accounts.h"

#include <QJsonDocument>
#include <QUrl>

namespace {
// Builds one server-sent event, e.g. `data: {"type":"message_stop"}` and a blank line, which ends
// the event. The JSON has to be compact: indented output would break the data line apart.
QByteArray event(const QJsonObject& o) {
    return "data: " + QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n\n";
}
}  // namespace

TwoAccounts::TwoAccounts(ServiceDouble& svc) {
    // No account id equals a key id, so mixing the two up shows: the first account's scope is "42"
    // while its key prefix carries 7.
    a.id = 42;
    a.keyId = 7;
    a.name = QStringLiteral("Анна");
    a.balance = 5000;
    a.memory = QStringLiteral("- Ada");
    b.id = 77;
    b.keyId = 9;
    b.name = QStringLiteral("Борис");
    b.balance = 900;
    b.memory = QStringLiteral("- Boris");

    // With `context_` as the receiver, the connection ends when this object is destroyed.
    QObject::connect(&svc, &ServiceDouble::requestRecorded, &context_, [this, &svc] {
        const RecordedRequest& r = svc.last();
        landed.append({r.method, r.pathOnly(), serving});
    });
    // Answered as the account serving when the request arrived, or 401.
    const auto served = [this](std::function<Answer(Account&)> answer) {
        // `serving` and `failing` are read at each call, not at registration, so a test can change
        // them between requests. An ended session gives 401 even for a path listed in `failing`.
        return [this, answer](const RecordedRequest& r) {
            if (serving.isEmpty()) return Answer::json(401, QByteArray(R"({"error":"unauthorized"})"));
            if (failing.contains(r.method + ' ' + r.pathOnly()))
                return Answer::json(500, QByteArray(R"({"error":"unavailable"})"));
            return answer(of(serving));
        };
    };
    svc.on("GET", "/api/account", served([this](Account& x) { return Answer::json(200, accountJson(x)); }));
    svc.on("GET", "/api/models", served([](Account&) { return Answer::json(200, QByteArray(R"({"data":[]})")); }));
    svc.on("GET", "/api/chats", served([](Account& x) {
               QJsonArray items;
               // The map yields chats in order of id, not of update time.
               for (const QJsonObject& c : std::as_const(x.chats))
                   items.append(QJsonObject{{"id", c["id"]}, {"title", c["title"]}, {"updatedAt", c["updated"]}});
               return Answer::json(200, QJsonObject{{"items", items}});
           }));
    svc.onPrefix("GET", "/api/chats/", [this](const RecordedRequest& r) {
        if (serving.isEmpty()) return Answer::json(401, QByteArray(R"({"error":"unauthorized"})"));
        // The id is decoded to match the map's keys: "/api/chats/c%201" looks up "c 1".
        const QString id = QUrl::fromPercentEncoding(r.pathOnly().mid(int(qstrlen("/api/chats/"))));
        const Account& x = of(serving);
        if (!x.chats.contains(id)) return Answer::json(404, QByteArray(R"({"error":"not_found"})"));
        return Answer::json(200, x.chats.value(id));
    });
    svc.onPrefix("PUT", "/api/chats/", [this](const RecordedRequest& r) {
        if (serving.isEmpty()) return Answer::json(401, QByteArray(R"({"error":"unauthorized"})"));
        const QString id = QUrl::fromPercentEncoding(r.pathOnly().mid(int(qstrlen("/api/chats/"))));
        QJsonObject stored = r.json();
        // The id in the path wins over one in the body. The PUT replaces the whole chat, or
        // creates it, in the account serving now, even if the client meant the other.
        stored.insert("id", id);
        of(serving).chats.insert(id, stored);
        return Answer::json(200, QByteArray("{}"));
    });
    svc.on("GET", "/api/memory", served([](Account& x) {
               return Answer::json(200, QJsonObject{{"text", x.memory}, {"auto", true}});
           }));
    svc.on("POST", "/api/messages", served([](Account&) {
               return Answer::stream({event({{"type", "content_block_delta"},
                                             {"index", 0},
                                             {"delta", QJsonObject{{"type", "text_delta"}, {"text", "answer"}}}}),
                                      event({{"type", "message_stop"}})});
           }));
    svc.on("GET", "/api/account/keys", served([this](Account&) {
               QJsonArray items;
               // Both keys are listed whichever account serves. Comparing addresses marks exactly
               // one as selected.
               for (const Account* x : {&a, &b})
                   items.append(QJsonObject{{"user_id", x->keyId},
                                            {"key_prefix", QStringLiteral("tv_live_%1…0000").arg(x->keyId)},
                                            {"balance", x->balance},
                                            {"usable", true},
                                            {"selected", &of(serving) == x}});
               return Answer::json(200, QJsonObject{{"items", items}});
           }));
    svc.on("POST", "/api/account/keys/select", [this](const RecordedRequest& r) {
        if (serving.isEmpty()) return Answer::json(401, QByteArray(R"({"error":"unauthorized"})"));
        // Refused before `serving` is touched, so a failed choice leaves the session on its
        // account.
        if (failing.contains("POST /api/account/keys/select"))
            return Answer::json(500, QByteArray(R"({"error":"unavailable"})"));
        // Only 9 picks "b"; any other value, or a missing user_id, which reads as 0, picks "a".
        const int to = r.json()["user_id"].toInt();
        // The session serves the chosen key's account from now on, whenever
        // the client hears of it.
        serving = to == b.keyId ? QStringLiteral("b") : QStringLiteral("a");
        return Answer::json(200, QByteArray("{}"));
    });
    // No route reopens the session, since choosing a key is refused while `serving` is empty; a
    // test has to set `serving` itself.
    svc.on("DELETE", "/api/auth/token", [this](const RecordedRequest&) {
        serving.clear();
        return Answer::empty(204);
    });
    svc.on("GET", "/api/settings", served([](Account&) {
               return Answer::json(200, QByteArray(R"({"cache_mode":"auto","spent_24h":10})"));
           }));
    svc.on("GET", "/api/account/security", served([](Account& x) {
               return Answer::json(200, QJsonObject{{"profile", QJsonObject{{"provider", "github"}, {"name", x.name}}},
                                                    {"sessions", QJsonArray()},
                                                    {"legacy", false}});
           }));
    svc.on("GET", "/api/payments", served([](Account&) {
               return Answer::json(200, QByteArray(R"({"received":0,"spent":0,"requests":0,"items":[]})"));
           }));
    svc.on("GET", "/api/providers", served([](Account&) {
               return Answer::json(200, QByteArray(R"({"max":10,"items":[]})"));
           }));
}

QJsonObject TwoAccounts::chat(const QString& id, const QString& title, double updated, const QStringList& turns) {
    QJsonArray messages;
    int n = 0;
    // The id entry raises `n` before the role entry reads it, so their order matters: for chat
    // "c1" the first turn is "c1-m1" from the user, the second "c1-m2" from the assistant.
    for (const QString& t : turns)
        messages.append(QJsonObject{{"id", QStringLiteral("%1-m%2").arg(id).arg(++n)},
                                    {"role", n % 2 ? "user" : "assistant"},
                                    {"content", t},
                                    {"createdAt", updated}});
    return QJsonObject{{"id", id}, {"title", title}, {"created", updated}, {"updated", updated}, {"messages", messages}};
}

QJsonObject TwoAccounts::accountJson(const Account& x) const {
    return QJsonObject{{"id", x.id},
                       {"balance", x.balance},
                       {"scope", QString::number(x.id)},
                       {"key_prefix", QStringLiteral("tv_live_%1…0000").arg(x.keyId)},
                       {"profile", QJsonObject{{"provider", "github"}, {"name", x.name}}}};
}

// If `ending` never landed the result is empty, just as when nothing followed it.
QList<TwoAccounts::Landed> TwoAccounts::landedAfter(const QByteArray& ending, const QByteArray& prefix) const {
    QList<Landed> out;
    bool after = false;
    for (const Landed& l : landed) {
        // Tested before the flag is set, so the first `ending` is left out while a later repeat of
        // it can be included.
        if (after && l.what().startsWith(prefix)) out << l;
        after = after || l.what() == ending;
    }
    return out;
}

// An empty `account` selects the requests that arrived after the session ended.
QList<TwoAccounts::Landed> TwoAccounts::landedIn(const QString& account, const QByteArray& prefix) const {
    QList<Landed> out;
    for (const Landed& l : landed)
        if (l.account == account && l.what().startsWith(prefix)) out << l;
    return out;
}
