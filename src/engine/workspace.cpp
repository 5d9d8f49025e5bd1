#include "engine/workspace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include "service/paths.h"

namespace tavlen {

namespace {

// The values are kept as compact JSON text so they read back unchanged.
QJsonDocument readJson(const QString& key) {
    const QVariant v = Paths::prefs().value(key);
    if (!v.isValid()) return {};
    return QJsonDocument::fromJson(v.toString().toUtf8());
}

}  // namespace

Workspace::Workspace(QObject* parent) : QObject(parent) {}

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

void Workspace::setChanges(const QList<Change>& v) {
    changes_ = v;
    Q_EMIT changesChanged();
    save();
}

QStringList Workspace::allPaths() const {
    QStringList out;
    QSet<QString> deleted, seen;
    for (const Change& c : changes_)
        if (!c.content) deleted.insert(c.path);
    for (const QString& p : paths_) {
        if (deleted.contains(p)) continue;
        out << p;
        seen.insert(p);
    }
    for (const Change& c : changes_)
        if (c.content && !seen.contains(c.path)) {
            out << c.path;
            seen.insert(c.path);
        }
    return out;
}

QString Workspace::changesKey(const RepoSel& sel) const {
    return "changes." + scope_ + "." + sel.owner + "/" + sel.name + "@" + sel.branch;
}

QList<Change> Workspace::storedChanges(const RepoSel& sel) const {
    const QJsonDocument doc = readJson(changesKey(sel));
    if (!doc.isArray()) return {};
    QList<Change> out;
    for (const QJsonValue& v : doc.array()) {
        const std::optional<Change> c = Change::from(v);
        if (!c) return {};
        out << *c;
    }
    return out;
}

void Workspace::use(const std::optional<QString>& scope) {
    scope_ = scope.value_or(QString());
    setConnected(std::nullopt);
    setLogin(std::nullopt);
    setPaths({});
    setProposal(std::nullopt);
    std::optional<RepoSel> restored;
    if (scope) {
        const QJsonDocument doc = readJson("repo." + *scope);
        if (doc.isObject()) restored = RepoSel::from(doc.object());
    }
    setRepo(restored);
    setChanges(restored ? storedChanges(*restored) : QList<Change>{});
}

void Workspace::open(const std::optional<RepoSel>& sel) {
    setRepo(sel);
    if (!scope_.isEmpty()) {
        if (sel)
            Paths::prefs().setValue("repo." + scope_,
                                    QString::fromUtf8(QJsonDocument(sel->json()).toJson(QJsonDocument::Compact)));
        else
            Paths::prefs().remove("repo." + scope_);
    }
    setPaths({});
    setProposal(std::nullopt);
    setChanges(sel ? storedChanges(*sel) : QList<Change>{});
}

void Workspace::save() {
    if (scope_.isEmpty() || !repo_) return;
    const QString key = changesKey(*repo_);
    if (changes_.isEmpty()) {
        Paths::prefs().remove(key);
        return;
    }
    QJsonArray arr;
    for (const Change& c : changes_) arr.append(c.json());
    Paths::prefs().setValue(key, QString::fromUtf8(QJsonDocument(arr).toJson(QJsonDocument::Compact)));
}

}  // namespace tavlen
