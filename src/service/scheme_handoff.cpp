#include "service/scheme_handoff.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <sys/socket.h>
#include <unistd.h>

namespace tavlen {

namespace {

constexpr qsizetype maxAddress = 8192;

// The other end of a local connection must be this same user.
bool peerIsThisUser(const QLocalSocket* socket) {
    ucred cred{};
    socklen_t len = sizeof cred;
    const auto fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid();
}

// A path as one argument of a desktop entry's Exec line.
QString execArgument(const QString& path) {
    bool plain = !path.isEmpty();
    for (const QChar c : path) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('_') ||
              c == QLatin1Char('-') || c == QLatin1Char('+'))) {
            plain = false;
        }
    }
    if (plain) return path;
    // Quoted, with the characters the format reserves escaped; then every
    // backslash doubled once more, as string values of the file require.
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
        if (c == QLatin1Char('%')) quoted += c;  // field codes start with %
    }
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

SchemeHandoff::SchemeHandoff(QObject* parent) : QObject(parent) {
    connect(&server_, &QLocalServer::newConnection, this, &SchemeHandoff::onConnection);
}

QString SchemeHandoff::serverName() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir + QStringLiteral("/tavlen-signin-") + QString::number(getuid());
}

bool SchemeHandoff::listen(const QString& name) {
    // A socket that answers belongs to a running instance; one that does not
    // was left behind by a run that ended abruptly and is replaced. (Qt would
    // otherwise take the name over from a running instance.)
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) return false;
    }
    QLocalServer::removeServer(name);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    return server_.listen(name);
}

bool SchemeHandoff::send(const QUrl& address, const QString& name, int timeoutMs) {
    if (!isCallback(address)) return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(address.toEncoded() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

void SchemeHandoff::onConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        if (!peerIsThisUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        auto take = [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf('\n');
            if (end < 0 && buffer->size() <= maxAddress && socket->state() == QLocalSocket::ConnectedState) return;
            const QUrl address = QUrl::fromEncoded(buffer->left(end < 0 ? buffer->size() : end), QUrl::StrictMode);
            buffer->clear();
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
            if (isCallback(address)) Q_EMIT received(address);
        };
        connect(socket, &QLocalSocket::readyRead, this, take);
        connect(socket, &QLocalSocket::disconnected, this, take);
        if (socket->bytesAvailable() > 0) take();
    }
}

std::optional<QUrl> SchemeHandoff::addressIn(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].startsWith(QLatin1String("tavlen:"), Qt::CaseInsensitive)) continue;
        const QUrl address(arguments[i], QUrl::StrictMode);
        if (isCallback(address)) return address;
    }
    return std::nullopt;
}

bool SchemeHandoff::isCallback(const QUrl& address) {
    return address.isValid() && address.scheme().compare(QLatin1String("tavlen"), Qt::CaseInsensitive) == 0 &&
           address.toEncoded().size() <= maxAddress;
}

QByteArray SchemeHandoff::desktopEntry(const QString& program) {
    QFile file(QStringLiteral(":/resources/linux/tavlen.desktop"));
    QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QByteArray out;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("Exec=")) {
            out += "Exec=" + execArgument(program).toUtf8() + " %u\n";
        } else if (!line.isEmpty()) {
            out += line + '\n';
        }
    }
    return out;
}

void SchemeHandoff::registerHandler() {
    const QString apps = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (apps.isEmpty()) return;
    const QString path = apps + QStringLiteral("/tavlen.desktop");
    const QByteArray entry = desktopEntry(QCoreApplication::applicationFilePath());

    QFile current(path);
    const bool entryInPlace = current.open(QIODevice::ReadOnly) && current.readAll() == entry;
    bool handlerInPlace = false;
    if (!xdgMime.isEmpty()) {
        QProcess query;
        query.start(xdgMime,
                    {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/tavlen")});
        handlerInPlace = query.waitForFinished(3000) && query.readAllStandardOutput().trimmed() == "tavlen.desktop";
    }
    if (entryInPlace && (handlerInPlace || xdgMime.isEmpty())) return;

    if (!entryInPlace) {
        QDir().mkpath(apps);
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(entry) != entry.size() || !out.commit()) {
            qWarning("[tavlen] cannot install the desktop entry");
            return;
        }
    }
    if (!handlerInPlace && !xdgMime.isEmpty()) {
        QProcess set;
        set.start(xdgMime, {QStringLiteral("default"), QStringLiteral("tavlen.desktop"),
                            QStringLiteral("x-scheme-handler/tavlen")});
        if (!set.waitForFinished(5000) || set.exitCode() != 0) qWarning("[tavlen] cannot register the tavlen: handler");
    }
}

}  // namespace tavlen
