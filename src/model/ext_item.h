#pragma once
#include <QList>
#include <QString>

#include "service/json.h"

namespace tavlen {

// One tool that a connected connector offers, as the service lists it.
struct ExtTool {
    QString name;
    QString description;
    bool operator==(const ExtTool&) const = default;
};

// One extension record of the account (a connector, skill or plugin) as the
// service stores it. Every member is optional on the wire; a missing or
// ill-typed one reads as its default.
struct ExtItem {
    QString id;
    QString kind;  // "connector", "skill" or "plugin"
    bool enabled = false;
    J data;  // free-form; the views read a few named members
    QList<ExtTool> tools;
    bool connected = false;

    static ExtItem from(const J& j);
    // data[key] as text, the empty text when missing or not text.
    QString text(const QString& key) const;
};

}  // namespace tavlen
