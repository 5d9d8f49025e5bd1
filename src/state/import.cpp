#include <QCoroFuture>
#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>
#include <algorithm>

#include "engine/open_writes.h"
#include "engine/session_importer.h"
#include "engine/session_script.h"
#include "service/api.h"
#include "service/api_error.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {
namespace {

// How many file names the notice about unread files lists.
constexpr int kNamesShown = 5;

double nowMs() {
    return double(QDateTime::currentMSecsSinceEpoch());
}

QString sourceLabels(const QList<ImportedChat>& records) {
    QStringList labels;
    for (const ImportedChat& r : records) {
        const QJsonValue s = r.value(QLatin1StringView("source"));
        if (s.isString()) labels.append(SessionImporter::label(s.toString()));
    }
    labels.removeDuplicates();
    std::sort(labels.begin(), labels.end());
    return labels.join(QStringLiteral(", "));
}

}  // namespace

QCoro::Task<int> Store::importSessions(QList<QUrl> urls) {
    QPointer<Store> self(this);
    const std::optional<QString> account = scope();
    // The account's era: a run left with it stores and tells nothing more.
    const quint64 era = OpenWrites::instance().era();
    const auto left = [&] { return scope() != account || !OpenWrites::instance().current(era); };

    // Folders are searched off the main thread; so are reading and parsing.
    // Named before the wait: a temporary inside the co_await expression would
    // be destroyed twice by our compiler.
    QFuture<QList<QUrl>> listing = QtConcurrent::run(&SessionImporter::files, urls);
    const QList<QUrl> files = co_await std::move(listing);
    if (!self) co_return 0;

    QStringList unread;
    QList<ImportedChat> records;
    for (const QUrl& url : files) {
        const ParsedFile parsed = co_await SessionScript::shared().parseFile(url.toLocalFile());
        if (!self) co_return 0;
        // Without the reader no file can be read: the files are not to blame.
        if (parsed.outcome == ParsedFile::Outcome::noEngine) {
            notify(L("The session reader could not be loaded"),
                   L("The program's reader module is missing or damaged: reinstall the program."), false);
            co_return 0;
        }
        if (parsed.records.isEmpty())
            unread.append(QFileInfo(url.toLocalFile()).fileName());
        else
            records += parsed.records;
    }
    if (!unread.isEmpty())
        notify(L("Not a session file: {names}", {{"names", unread.mid(0, kNamesShown).join(QStringLiteral(", "))}}),
               std::nullopt, false);
    if (records.isEmpty()) co_return 0;

    // Chats are stored one at a time; only the ones the service took count.
    QList<ImportedChat> stored;
    int tried = 0;
    std::optional<QString> failure;
    for (const ImportedChat& record : records) {
        const QJsonValue id = record.value(QLatin1StringView("id"));
        if (!id.isString() || !record.hasMessages()) continue;
        // A run that outlives its account stores nothing more for the next one.
        if (left()) break;
        const QJsonValue createdAt = record.value(QLatin1StringView("createdAt"));
        const double createdMs = createdAt.isDouble() ? createdAt.toDouble() : nowMs();
        const QJsonValue t = record.value(QLatin1StringView("title"));
        const QString chatTitle = t.isString() ? t.toString() : QStringLiteral("Chat");
        ++tried;
        try {
            co_await API::shared().putChatText(id.toString(), chatTitle, createdMs, nowMs(), record.messages);
            if (!self) co_return 0;
            stored.append(record);
        } catch (const APIError& e) {
            if (!self) co_return 0;
            failure = e.errorDescription();
        } catch (const std::exception& e) {
            if (!self) co_return 0;
            failure = QString::fromUtf8(e.what());
        }
    }

    // Its failures, the aborted stores of the account left among them, are
    // told to no one else.
    if (left()) co_return 0;
    if (!stored.isEmpty()) {
        co_await loadChats();
        if (!self) co_return 0;
        openChat(stored.first().value(QLatin1StringView("id")).toString());
    }

    const int n = int(stored.size());
    if (failure) {
        const QString text = n == 0 ? L("Could not import the chats")
                                    : L("Chats stored: {stored} of {total}", {{"stored", n}, {"total", tried}});
        notify(text, failure, false);
    } else if (n == 1) {
        notify(L("Imported from {source}: continue the chat", {{"source", sourceLabels(stored)}}), std::nullopt, true);
    } else if (n > 1) {
        notify(LN("Imported {n} chat|Imported {n} chats", n) + " (" + sourceLabels(stored) + ")", std::nullopt, true);
    }
    co_return n;
}

}  // namespace tavlen
