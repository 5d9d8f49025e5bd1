#pragma once
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace tavlen {

// The confirm dialog shown over the window. The confirm layer runs `action`
// when the user presses the action button; it has no equality on purpose.
struct Ask {
    QUuid id;
    QString title;
    std::optional<QString> message;
    QString button;
    bool destructive = false;
    std::function<void()> action;
    // The text of the button that closes without acting, where "Cancel"
    // would not say what closing means.
    std::optional<QString> cancel;
};

}  // namespace tavlen
