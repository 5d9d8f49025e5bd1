#pragma once
#include <QString>
#include <optional>

namespace tavlen {

// The shell that the connect guide writes commands for: the shells of macOS
// and Linux, Windows PowerShell, the Windows Command Prompt.
// (`unix` itself is a predefined macro of the GNU dialect, hence `unixLike`.)
enum class ConnectOS { unixLike, ps, cmd };

// "unix", "ps", "cmd"; none for any other text.
inline std::optional<ConnectOS> connectOSFrom(const QString& raw) {
    if (raw == QLatin1String("unix")) return ConnectOS::unixLike;
    if (raw == QLatin1String("ps")) return ConnectOS::ps;
    if (raw == QLatin1String("cmd")) return ConnectOS::cmd;
    return std::nullopt;
}

inline QString rawValue(ConnectOS os) {
    switch (os) {
        case ConnectOS::unixLike:
            return QStringLiteral("unix");
        case ConnectOS::ps:
            return QStringLiteral("ps");
        case ConnectOS::cmd:
            return QStringLiteral("cmd");
    }
    return QStringLiteral("unix");
}

}  // namespace tavlen
