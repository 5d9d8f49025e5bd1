// The session's file layer: branch versions fetched through the proxy and
// cached, the text the agent sees, and staging.
#include <QPointer>
#include <QStringDecoder>
#include <vector>

#include "engine/demo_agent.h"
#include "engine/workspace.h"
#include "service/api.h"
#include "service/github.h"

namespace tavlen {

namespace {

// How many leading bytes are searched for a NUL byte; a NUL further on does not make the file
// binary.
constexpr qsizetype kBinaryProbe = 8000;
constexpr qsizetype kFetchBatch = 8;

bool filesDemo() {
    return qEnvironmentVariable("TAVLEN_DEMO") == u"1";
}

// A missing file equals a missing file but not an empty one. Texts that differ in code units are
// compared again in composed form, so an "é" typed as one character matches an "e" followed by a
// combining accent.
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (*a == *b) return true;
    return a->normalized(QString::NormalizationForm_C) == b->normalized(QString::NormalizationForm_C);
}

// The path list names files, so a directory shows up just as the beginning of another path. The
// added slash keeps "src" from matching "srcs/a.cpp".
bool isDirectoryIn(const QStringList& all, const QString& path) {
    const QString prefix = path + QLatin1Char('/');
    for (const QString& p : all)
        if (p.startsWith(prefix)) return true;
    return false;
}

GitHubError directoryError(const QString& path) {
    return GitHubError(400, path + QStringLiteral(" is a directory."));
}

GitHubError movedError() {
    return GitHubError(409, QStringLiteral("Репозиторий или ветка сменились во время работы; ничего не изменено."));
}

// Fetches one branch version and forgets how it went: the preload only warms
// the cache, and a failed fetch is simply tried again later.
QCoro::Task<void> warmOne(QPointer<Workspace> ws, QString path) {
    if (!ws) co_return;
    try {
        co_await ws->original(path);
    } catch (...) {
    }
}

}  // namespace

// An empty optional means the branch has no such file, and that answer is cached like a text. A
// refusal, a binary file or a changed session throws before anything is cached, so a later call
// asks again.
QCoro::Task<std::optional<QString>> Workspace::original(QString path) {
    if (const auto it = base_.constFind(path); it != base_.constEnd()) co_return *it;
    if (!repo_) co_return std::nullopt;
    if (isDirectoryIn(allPaths(), path)) throw directoryError(path);
    if (filesDemo()) {
        const std::optional<QString> text = DemoAgent::file(path);
        base_.insert(path, text);
        co_return text;
    }
    // Noted before the wait and compared after it: a reply for the repository or branch open
    // earlier must not enter the cache of the present one.
    const quint64 gen = gen_;
    QPointer<Workspace> self(this);
    const QString asked = repoPath() + QStringLiteral("/contents/") + encPath(path);
    const GitHubReply reply =
        co_await API::shared().github(asked + QStringLiteral("?ref=") + enc(repo_->branch), "GET", std::nullopt,
                                      QByteArray("application/vnd.github.raw+json"));
    if (!self || gen_ != gen) throw movedError();
    if (reply.status == 404) {
        base_.insert(path, std::nullopt);
        co_return std::nullopt;
    }
    if (reply.status < 200 || reply.status > 299) {
        logGitHubRefusal(asked, reply);
        throw GitHubError(reply.status, QStringLiteral("Не удалось прочитать ") + path + QStringLiteral(" (HTTP ") +
                                            QString::number(reply.status) + QStringLiteral(")."));
    }
    if (reply.data.left(kBinaryProbe).contains('\0'))
        throw GitHubError(415, path + QStringLiteral(" is a binary file."));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(QByteArrayView(reply.data).first(std::min(reply.data.size(), kLongestText)));
    // A cut or repaired text may be read, but must never go back as the file.
    if (reply.data.size() > kLongestText || decoder.hasError())
        lossy_.insert(path);
    else
        lossy_.remove(path);
    base_.insert(path, text);
    co_return text;
}

// A staged version wins over the branch, including a staged deletion, which reads as a missing
// file.
QCoro::Task<std::optional<QString>> Workspace::current(QString path) {
    for (const Change& c : changes_)
        if (c.path == path) co_return c.content;
    co_return co_await original(path);
}

QCoro::Task<void> Workspace::preload(QStringList paths) {
    QSet<QString> staged;
    for (const Change& c : changes_) staged.insert(c.path);
    QStringList wanted;
    for (const QString& p : paths)
        if (!base_.contains(p) && !staged.contains(p)) wanted.append(p);
    QPointer<Workspace> self(this);
    // With 20 paths wanted this makes batches of 8, 8 and 4; the next batch starts when the
    // slowest fetch of the last one has ended.
    for (qsizetype from = 0; from < wanted.size(); from += kFetchBatch) {
        if (!self) co_return;
        std::vector<QCoro::Task<void>> batch;
        // A QCoro task runs as soon as it is called, so the whole batch is under way before the
        // first one is awaited.
        for (const QString& p : wanted.mid(from, kFetchBatch)) batch.push_back(warmOne(self, p));
        for (auto& t : batch) co_await std::move(t);
    }
}

QCoro::Task<QString> Workspace::stage(QString path, std::optional<QString> content) {
    if (isDirectoryIn(allPaths(), path)) throw directoryError(path);
    const quint64 gen = gen_;
    QPointer<Workspace> self(this);
    const std::optional<QString> orig = co_await original(path);
    if (!self || gen_ != gen) throw movedError();
    // Deleting such a file is still allowed, since no altered text would be written back.
    if (content && lossy_.contains(path))
        throw GitHubError(422,
                          path + QStringLiteral(" is larger than 1,000,000 bytes or not valid UTF-8, so it was read "
                                                "incompletely or altered; it cannot be changed here."));
    // Copied after the wait, so changes staged while the branch version was being fetched are
    // kept.
    QList<Change> list = changes_;
    qsizetype index = -1;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].path == path) {
            index = i;
            break;
        }
    // Going back to the branch version drops the change: staging "b" over "a" and then "a" again
    // leaves no entry for the path.
    const bool unchanged = sameText(content, orig);
    if (index >= 0) {
        if (unchanged)
            list.removeAt(index);
        else
            list[index].content = content;
        setChanges(list);
    } else if (!unchanged) {
        // The branch version is stored with the first staging; later ones replace the content
        // alone.
        list.append(Change{path, content, orig});
        setChanges(list);
    }
    // A named task: our compiler destroys a temporary of a co_await twice.
    QCoro::Task<ChangeDiff> diff = diffs_.of(path, orig, content);
    const ChangeDiff made = co_await std::move(diff);
    co_return made.text;
}

void Workspace::discard(const QString& path) {
    QList<Change> list = changes_;
    list.removeIf([&](const Change& c) { return c.path == path; });
    setChanges(list);
}

}  // namespace tavlen
