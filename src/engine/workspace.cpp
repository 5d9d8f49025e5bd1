/*
 * Holds the state of one repository session and restores its staged changes from the preferences.
 * Setters assign a field and then signal it; setChanges() also prunes the diff cache and saves.
 * Both use() and open() advance the generation, select the repository, clear what belonged to the
 * old branch and only then set the changes, because save() derives its key from the current scope
 * and repository. The tree load comes last. Path queries combine the loaded tree with the staged
 * changes on each call.
 */
#include "engine/workspace.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>
#include <algorithm>

#include "service/paths.h"

namespace tavlen {

namespace {

// The values are kept as compact JSON text so they read back unchanged.
QJsonDocument readStoredJson(const QString& key) {
    const QVariant v = Paths::prefs().value(key);
    // A missing key and malformed text both end as a null document, so callers need only test for
    // the array or object they expect.
    if (!v.isValid()) return {};
    return QJsonDocument::fromJson(v.toString().toUtf8());
}

// Staged changes hold file contents of private repositories: the
// preferences file that keeps them is readable by its owner only.
void keepPrefsPrivate() {
    const QString file = Paths::prefs().fileName();
    if (QFile::exists(file)) QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Entries are lower case and without a dot, as textPaths() looks them up. "lock" is among them, so
// yarn.lock is left out of the search as well.
const QSet<QString>& binaryExtensions() {
    static const QSet<QString> set{"png",   "jpg", "jpeg", "gif", "webp", "ico", "pdf", "zip",  "gz",   "tgz",  "woff",
                                   "woff2", "ttf", "otf",  "mp4", "mov",  "mp3", "wav", "heic", "icns", "lock", "jar"};
    return set;
}

}  // namespace

Workspace::Workspace(QObject* parent) : QObject(parent) {
    connect(&diffs_, &DiffCache::ready, this, &Workspace::diffReady);
}

// Like the setters below, this signals on every call, even when the value is unchanged.
void Workspace::setConnected(std::optional<bool> v) {
    connected_ = v;
    Q_EMIT connectedChanged();
}
void Workspace::setLogin(std::optional<QString> v) {
    login_ = std::move(v);
    Q_EMIT loginChanged();
}
void Workspace::setRepo(std::optional<RepoSel> v) {
    repo_ = std::move(v);
    Q_EMIT repoChanged();
}
void Workspace::setPaths(const QStringList& v) {
    paths_ = v;
    Q_EMIT pathsChanged();
}
void Workspace::setProposal(std::optional<Proposal> v) {
    proposal_ = std::move(v);
    Q_EMIT proposalChanged();
}
void Workspace::setTreeError(std::optional<QString> v) {
    treeError_ = std::move(v);
    Q_EMIT treeErrorChanged();
}
void Workspace::setLoadingTree(bool v) {
    loadingTree_ = v;
    Q_EMIT loadingTreeChanged();
}
void Workspace::setCommitting(bool v) {
    committing_ = v;
    Q_EMIT committingChanged();
}
void Workspace::setLastCommit(std::optional<LastCommit> v) {
    lastCommit_ = std::move(v);
    Q_EMIT lastCommitChanged();
}
void Workspace::setShowChanges(bool v) {
    showChanges_ = v;
    Q_EMIT showChangesChanged();
}
void Workspace::setShowPicker(bool v) {
    showPicker_ = v;
    Q_EMIT showPickerChanged();
}

// The new list must be in place before save(), which reads the member and not the argument.
void Workspace::setChanges(const QList<Change>& v) {
    changes_ = v;
    diffs_.prune(changes_);
    Q_EMIT changesChanged();
    save();
}

// Starts from the tree and applies the staged changes: with a and b in the tree, b staged for
// deletion and c staged as new, the result is a and c. The set keeps an edited file from appearing
// twice.
QStringList Workspace::allPaths() const {
    QSet<QString> set(paths_.begin(), paths_.end());
    for (const Change& c : changes_) {
        if (c.content)
            set.insert(c.path);
        else
            set.remove(c.path);
    }
    QStringList out(set.begin(), set.end());
    // Code-point order: QString compares UTF-16 units, which differs for
    // characters beyond the basic plane, so compare the UCS-4 forms there.
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i) {
            if (a[i] == b[i]) continue;
            if (a[i].isSurrogate() || b[i].isSurrogate()) return a.mid(i).toUcs4() < b.mid(i).toUcs4();
            return a[i].unicode() < b[i].unicode();
        }
        // One path is a prefix of the other here, so the shorter goes first: "src/a" before
        // "src/ab".
        return a.size() < b.size();
    });
    return out;
}

QStringList Workspace::textPaths() const {
    QStringList out;
    for (const QString& p : allPaths()) {
        // Only the last segment is searched for a dot; otherwise "v1.2/README" would seem to have
        // the extension "2/readme".
        const QString name = p.section(QLatin1Char('/'), -1);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0 && binaryExtensions().contains(name.mid(dot + 1).toLower())) continue;
        // An unknown size lets the path through, so a staged new file the tree has not recorded
        // stays searchable.
        if (const auto s = size(p); s && *s >= 300000) continue;
        if (p.contains(QStringLiteral("node_modules/")) || p.endsWith(QStringLiteral(".min.js"))) continue;
        out.append(p);
    }
    return out;
}

std::optional<qint64> Workspace::size(const QString& path) const {
    const auto it = sizes_.constFind(path);
    if (it == sizes_.constEnd()) return std::nullopt;
    return *it;
}

const ChangeDiff* Workspace::diffOf(const Change& change) const {
    return diffs_.find(change);
}

QCoro::Task<ChangeDiff> Workspace::diff(Change change) {
    return diffs_.of(change.path, change.original, change.content);
}

// For scope "u1", owner "ann", repository "app" and branch "main" this gives
// "changes.u1.ann/app@main". Reading and saving share it, so changing the format orphans the lists
// already stored.
QString Workspace::changesKey(const RepoSel& sel) const {
    return "changes." + scope_ + "." + sel.owner + "/" + sel.name + "@" + sel.branch;
}

QList<Change> Workspace::storedChanges(const RepoSel& sel) const {
    const QJsonDocument doc = readStoredJson(changesKey(sel));
    if (!doc.isArray()) return {};
    QList<Change> out;
    for (const QJsonValue& v : doc.array()) {
        const std::optional<Change> c = Change::from(v);
        // One entry that cannot be read rejects the whole list, so a partial set of changes is
        // never restored.
        if (!c) return {};
        out << *c;
    }
    return out;
}

void Workspace::clearBranchState() {
    setPaths({});
    base_.clear();
    sizes_.clear();
    // Modes are looked up by path alone when committing, so entries left from another branch would
    // be applied to its files of the same name.
    modes_.clear();
    lossy_.clear();
    setProposal(std::nullopt);
    setLastCommit(std::nullopt);
    setTreeError(std::nullopt);
}

void Workspace::use(const std::optional<QString>& scope) {
    // Advanced before any state changes, so a task started earlier can compare its own copy and
    // see that it is outdated.
    ++gen_;
    ++status_;
    scope_ = scope.value_or(QString());
    setConnected(std::nullopt);
    setLogin(std::nullopt);
    clearBranchState();
    std::optional<RepoSel> restored;
    if (scope) {
        const QJsonDocument doc = readStoredJson("repo." + *scope);
        if (doc.isObject()) restored = RepoSel::from(doc.object());
    }
    setRepo(restored);
    // Must follow setRepo(): saving with the old repository still set would write this list under
    // the wrong key.
    setChanges(restored ? storedChanges(*restored) : QList<Change>{});
    if (!scope) return;
    // The lambda captures nothing and takes its values as parameters, because those are kept in
    // the coroutine frame while captures would die with the temporary lambda. QPointer turns null
    // if the workspace is destroyed during the wait.
    [](QPointer<Workspace> self, quint64 gen) -> QCoro::Task<void> {
        co_await self->refreshStatus();
        // A later use() or open() may have run during the wait; this task then leaves the tree to
        // that call.
        if (!self || self->gen_ != gen) co_return;
        if (self->connected_ == true && self->repo_) co_await self->loadTree();
    }(this, gen_);
}

QCoro::Task<void> Workspace::open(std::optional<RepoSel> sel) {
    ++gen_;
    setRepo(sel);
    if (!scope_.isEmpty()) {
        if (sel)
            Paths::prefs().setValue("repo." + scope_,
                                    QString::fromUtf8(QJsonDocument(sel->json()).toJson(QJsonDocument::Compact)));
        else
            Paths::prefs().remove("repo." + scope_);
    }
    clearBranchState();
    setChanges(sel ? storedChanges(*sel) : QList<Change>{});
    if (sel) co_await loadTree();
}

void Workspace::save() {
    // Also protects stored work: use() without a scope and open() without a repository set an
    // empty list, which must not delete the changes saved earlier.
    if (scope_.isEmpty() || !repo_) return;
    const QString key = changesKey(*repo_);
    if (changes_.isEmpty()) {
        Paths::prefs().remove(key);
        return;
    }
    QJsonArray arr;
    for (const Change& c : changes_) arr.append(c.json());
    // Called before the write so an existing file is already restricted when the contents reach
    // it, and again after sync(), which may have just created the file.
    keepPrefsPrivate();
    Paths::prefs().setValue(key, QString::fromUtf8(QJsonDocument(arr).toJson(QJsonDocument::Compact)));
    Paths::prefs().sync();
    keepPrefsPrivate();
}

}  // namespace tavlen
