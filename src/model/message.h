#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "model/tool_step.h"

namespace tavlen {

// One message of the open chat as the transcript shows it.
struct Message {
    enum class Role { user, assistant };

    QString id;  // the id of its stored entry
    Role role = Role::user;
    QString text;
    bool streaming = false;
    bool failed = false;
    std::optional<QString> image;  // id of a library picture
    std::optional<QString> model;  // model that wrote an answer
    QStringList files;             // names of attached PDF and text files
    QList<QByteArray> thumbs;      // attached images' bytes, in order
    QList<ToolStep> steps;         // the agent's tool calls, in order

    bool operator==(const Message&) const = default;
};

}  // namespace tavlen
