#include "state/security_record.h"

#include <QJsonObject>
#include <QPointer>

#include "engine/failure_text.h"
#include "service/api.h"
#include "service/reply_shape.h"
#include "service/translation.h"

namespace tavlen {

namespace {
// The one item of the line: every write changes the sessions as a whole.
const QString kSessions = QStringLiteral("sessions");

// Whether every member `keys` names in `o` is a text where present.
bool reportTexts(const J& o, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        if (!ReplyShape::text(o[key])) return false;
    return true;
}

// A report the cards can show: each part the cards read, where the reply
// gives it, of the kind they read it as. Any part may be left out (an
// account with no other sessions, no sign-ins recorded, no older ones);
// one of another kind makes the report a failure, never a list read out
// of nothing.
bool reportWellFormed(const J& report) {
    const J profile = report["profile"];
    if (!ReplyShape::object(profile) ||
        !reportTexts(profile, {"provider", "name", "email", "login", "picture", "created_at", "last_login"}))
        return false;
    const J sessions = report[kSessions];
    if (!ReplyShape::objects(sessions)) return false;
    for (const J& s : sessions.array())
        if (!reportTexts(s, {"id", "ua", "ip", "last_seen", "created_at"}) || !ReplyShape::flag(s["current"])) return false;
    const J logins = report["logins"];
    if (!ReplyShape::objects(logins)) return false;
    for (const J& l : logins.array())
        if (!reportTexts(l, {"ua", "ip", "at"})) return false;
    return ReplyShape::flag(report["legacy"]);
}
}  // namespace

SecurityRecord::SecurityRecord(Store& store) : QObject(&store), store_(store) {
    // An account that has no report shows none, whatever the last one read.
    connect(&store, &Store::accountChanged, this, [this] {
        if (absent() == absentTold_) return;
        absentTold_ = absent();
        Q_EMIT changed();
    });
}

bool SecurityRecord::absent() const {
    const auto& account = store_.account();
    return !account || !account->profile;
}

const std::optional<J>& SecurityRecord::report() const {
    static const std::optional<J> none;
    return absent() ? none : report_;
}

void SecurityRecord::forget(bool keyOnly) {
    ++generation_;
    ++action_;
    loading_ = false;
    readKept_ = false;
    const bool wasActing = std::exchange(acting_, false);
    if (!keyOnly) {
        report_.reset();
        failed_ = false;
        Q_EMIT changed();
    }
    if (wasActing) Q_EMIT busyChanged();
}

QCoro::Task<void> SecurityRecord::load() {
    QPointer<SecurityRecord> self(this);
    const quint64 generation = ++generation_;
    if (absent()) {
        loading_ = false;
        report_.reset();
        failed_ = false;
        co_return;
    }
    const Store::Under under = store_.under();
    const Writes::Asked asked = writes_.ask();
    loading_ = true;
    Q_EMIT changed();
    std::optional<J> read;
    try {
        QCoro::Task<API::Raw> call = API::shared().load(QStringLiteral("/api/account/security"));
        const API::Raw raw = co_await std::move(call);
        if (reportWellFormed(raw.json)) read = raw.json;
    } catch (...) {
    }
    if (!self || generation != self->generation_) co_return;
    loading_ = false;
    // Asked under an account or a key left since: it tells nothing of this one.
    if (store_.left(under)) {
        Q_EMIT changed();
        co_return;
    }
    // A report that did not come, or came of another shape, is not shown as
    // if it had: the cards show the failure and its retry beside the report
    // read before, which stays.
    if (!read) {
        failed_ = true;
        Q_EMIT changed();
        co_return;
    }
    // A session write still out may have changed the sessions the read
    // lists: those shown stay until the write has ended and the report is
    // read again.
    if (report_ && acting_ && writes_.decided(asked, kSessions) && read->raw && read->raw->isObject()) {
        QJsonObject merged = read->raw->toObject();
        const J shown = (*report_)["sessions"];
        if (shown.raw)
            merged.insert(kSessions, *shown.raw);
        else
            merged.remove(kSessions);
        read = J(merged);
        readKept_ = true;
    }
    failed_ = false;
    report_ = read;
    Q_EMIT changed();
}

void SecurityRecord::endSession(const QString& id) {
    QString seg;
    try {
        seg = API::segment(id);
    } catch (...) {
        // An id that makes no path addresses nothing.
        return;
    }
    begin(QStringLiteral("/api/account/sessions/") + seg, QStringLiteral("Session ended"));
}

void SecurityRecord::endOthers() {
    begin(QStringLiteral("/api/account/sessions/end-others"), QStringLiteral("Other devices signed out"));
}

void SecurityRecord::begin(QString path, QString done) {
    if (acting_) return;
    acting_ = true;
    Q_EMIT busyChanged();
    run(std::move(path), std::move(done), ++action_);
}

void SecurityRecord::ended(quint64 action) {
    if (action != action_ || !acting_) return;
    acting_ = false;
    Q_EMIT busyChanged();
}

QCoro::Task<void> SecurityRecord::run(QString path, QString done, quint64 action) {
    QPointer<SecurityRecord> self(this);
    const QByteArray method = path.endsWith(QStringLiteral("/end-others")) ? "POST" : "DELETE";
    // Ended before the reply is told, so the card waits no more when it hears.
    std::optional<Writes::Turn> turn(writes_.take(kSessions, true, L("the sessions")));
    if (!co_await turn->ready()) {
        turn.reset();
        if (self) ended(action);
        co_return;
    }
    const Store::Under under = store_.under();
    std::optional<QString> failure;
    try {
        QCoro::Task<void> call = API::shared().write(path, method, std::nullopt);
        co_await std::move(call);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    turn.reset();
    if (!self) co_return;
    // Left with the account it was made under: nothing of it is told, and
    // the next account's report is not read for it (leaving ended it).
    if (store_.left(under) || action != action_) {
        Q_EMIT busyChanged();
        co_return;
    }
    if (failure) {
        ended(action);
        store_.notify(QString::fromUtf8("Не получилось"), *failure, false);
        if (std::exchange(readKept_, false)) load();
        co_return;
    }
    store_.notify(L(done));
    readKept_ = false;
    QCoro::Task<void> read = load();
    co_await std::move(read);
    if (self) ended(action);
}

}  // namespace tavlen
