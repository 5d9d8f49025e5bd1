#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

namespace tavlen {

// The repository and branch the coding agent works on.
struct RepoSel {
    QString owner;
    QString name;
    QString branch;
    QString defaultBranch;

    bool operator==(const RepoSel&) const = default;

    QJsonObject json() const;
    // All four members must be strings; anything else gives none.
    static std::optional<RepoSel> from(const QJsonObject& obj);
};

}  // namespace tavlen
