#include "service/scheme_handoff.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <sys/socket.h>
#include <sys/stat.h>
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

bool SchemeHandoff::isPrivateFolder(const QString& path) {
    if (path.isEmpty()) return false;
    struct stat st {};
    // lstat: a link is never taken, whatever it points at.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0777) == 0700;
}

QString SchemeHandoff::serverName() {
    const QString file = QStringLiteral("/tavlen-signin-") + QString::number(getuid());
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (isPrivateFolder(runtime)) return runtime + file;
    // No private runtime folder: a folder of our own in the temp folder,
    // made with mode 0700. One that already stands there is used only when
    // it is this user's and private; anyone could have made it.
    const QString own = QDir::tempPath() + QStringLiteral("/tavlen-") + QString::number(getuid());
    mkdir(QFile::encodeName(own).constData(), 0700);
    if (isPrivateFolder(own)) return own + file;
    qWarning("[tavlen] no private folder for the sign-in hand-over");
    return QString();
}

bool SchemeHandoff::listen(const QString& name) {
    if (name.isEmpty()) return false;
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

namespace {

// Writes one line to the running instance, once it is known to be this user.
bool sendLine(const QByteArray& line, const QString& name, int timeoutMs) {
    if (name.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs)) return false;
    // The listening side checks its peers; so does this one, so that a grant
    // never goes to a socket that another user put in our place.
    if (!peerIsThisUser(&socket)) {
        socket.abort();
        return false;
    }
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

}  // namespace

bool SchemeHandoff::send(const QUrl& address, const QString& name, int timeoutMs) {
    if (!isCallback(address)) return false;
    return sendLine(address.toEncoded(), name, timeoutMs);
}

bool SchemeHandoff::activate(const QString& name, int timeoutMs) {
    // An empty line: no address, only "come to the front".
    return sendLine(QByteArray(), name, timeoutMs);
}

bool SchemeHandoff::handOver(const QStringList& arguments, const QString& name) {
    bool scheme = false;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].startsWith(QLatin1String("tavlen:"), Qt::CaseInsensitive)) scheme = true;
    if (scheme) {
        // Started by the browser: the address is the running instance's, or
        // nobody's. No window opens for it either way.
        if (const auto address = addressIn(arguments)) {
            if (!send(*address, name)) qWarning("[tavlen] no running window took the sign-in address");
        }
        return true;
    }
    return activate(name);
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
            const bool activation = end == 0;
            buffer->clear();
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
            if (activation)
                Q_EMIT activationRequested();
            else if (isCallback(address))
                Q_EMIT received(address);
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

QString SchemeHandoff::desktopEntryPath() {
    const QString apps = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    return apps.isEmpty() ? QString() : apps + QStringLiteral("/tavlen.desktop");
}

QString SchemeHandoff::iconPath() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/icons/hicolor/256x256/apps/tavlen.png");
}

bool SchemeHandoff::registrationNeeded(const QString& entryPath, const QString& program) {
    QFile current(entryPath);
    return !current.open(QIODevice::ReadOnly) || current.readAll() != desktopEntry(program);
}

void SchemeHandoff::registerHandler(const QByteArray& iconPng) {
    const QString path = desktopEntryPath();
    const QString program = QCoreApplication::applicationFilePath();
    if (path.isEmpty() || !registrationNeeded(path, program)) return;

    const QString icon = iconPath();
    if (!iconPng.isEmpty() && !icon.isEmpty() && !QFile::exists(icon)) {
        QDir().mkpath(QFileInfo(icon).path());
        QSaveFile out(icon);
        if (!out.open(QIODevice::WriteOnly) || out.write(iconPng) != iconPng.size() || !out.commit())
            qWarning("[tavlen] cannot install the icon");
    }
    const QByteArray entry = desktopEntry(program);
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(entry) != entry.size() || !out.commit()) {
        qWarning("[tavlen] cannot install the desktop entry");
        return;
    }
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return;
    QProcess set;
    set.start(xdgMime,
              {QStringLiteral("default"), QStringLiteral("tavlen.desktop"), QStringLiteral("x-scheme-handler/tavlen")});
    if (!set.waitForFinished(5000) || set.exitCode() != 0) qWarning("[tavlen] cannot register the tavlen: handler");
}

void SchemeHandoff::registerHandlerLater(const QByteArray& iconPng) {
    QThreadPool::globalInstance()->start([iconPng] { registerHandler(iconPng); });
}

}  // namespace tavlen
