#pragma once
#include <QList>
#include <QString>
#include <optional>

#include "service/translation.h"

namespace tavlen {

// The four steps of the connect guide, in their order everywhere on the page.
enum class ConnectStep { tool, model, setup, check };

inline const QList<ConnectStep>& connectSteps() {
    static const QList<ConnectStep> all = {ConnectStep::tool, ConnectStep::model, ConnectStep::setup,
                                           ConnectStep::check};
    return all;
}

inline int position(ConnectStep s) {
    return int(s);
}

// "tool", "model", "setup", "check"; none for any other text.
inline std::optional<ConnectStep> connectStepFrom(const QString& raw) {
    if (raw == QLatin1String("tool")) return ConnectStep::tool;
    if (raw == QLatin1String("model")) return ConnectStep::model;
    if (raw == QLatin1String("setup")) return ConnectStep::setup;
    if (raw == QLatin1String("check")) return ConnectStep::check;
    return std::nullopt;
}

inline QString stepName(ConnectStep s) {
    switch (s) {
        case ConnectStep::tool:
            return L("Tool");
        case ConnectStep::model:
            return L("Model");
        case ConnectStep::setup:
            return L("Setup");
        case ConnectStep::check:
            return L("Test");
    }
    return {};
}

}  // namespace tavlen
