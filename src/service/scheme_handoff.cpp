#include "service/scheme_handoff.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThreadPool>
#include <cerrno>
#include <climits>
#include <functional>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavlen {

namespace {

constexpr qsizetype maxAddress = 8192;

// The other end of a local connection must be this same user.
bool peerIsThisUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid();
}

// The socket file's address; false when the path does not fit in one.
bool addressOf(const QString& name, sockaddr_un& addr) {
    const QByteArray path = QFile::encodeName(name);
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Waits until `fd` is ready for `events`, at most until `deadline`.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, int(qMin<qint64>(deadline.remainingTime(), INT_MAX)));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

// A connection to the socket at `name`, or -1: within the time left when the
// listener's queue is full, at once when nobody listens there.
int connectTo(const QString& name, const QDeadlineTimer& deadline) {
    sockaddr_un addr;
    if (!addressOf(name, addr)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
        if (errno == EINTR) continue;
        if (errno == EAGAIN && !deadline.hasExpired()) {
            // The listener's queue is full: it may drain soon.
            poll(nullptr, 0, int(qMin<qint64>(deadline.remainingTime(), 20)));
            continue;
        }
        if (errno == EINPROGRESS && waitFor(fd, POLLOUT, deadline)) {
            int error = 0;
            socklen_t len = sizeof error;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0) return fd;
        }
        ::close(fd);
        return -1;
    }
}

// One connection to the listening instance: reads one line, then ends.
class Caller : public QObject {
public:
    Caller(int fd, QObject* parent, std::function<void(const QByteArray*)> done)
        : QObject(parent), fd_(fd), notifier_(fd, QSocketNotifier::Read, this), done_(std::move(done)) {
        connect(&notifier_, &QSocketNotifier::activated, this, &Caller::take);
    }
    ~Caller() override { ::close(fd_); }

    void take() {
        char chunk[4096];
        bool ended = false;
        for (;;) {
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n > 0) {
                buffer_.append(chunk, n);
                if (buffer_.contains('\n') || buffer_.size() > maxAddress) break;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            ended = true;  // the caller closed, or the connection broke
            break;
        }
        const qsizetype end = buffer_.indexOf('\n');
        if (end < 0 && buffer_.size() <= maxAddress && !ended) return;
        notifier_.setEnabled(false);
        const QByteArray line = end < 0 ? buffer_ : buffer_.left(end);
        // An unended line counts only as an address, never as an activation.
        const bool whole = end >= 0 || !line.isEmpty();
        deleteLater();
        done_(whole ? &line : nullptr);
    }

private:
    int fd_;
    QSocketNotifier notifier_;
    std::function<void(const QByteArray*)> done_;
    QByteArray buffer_;
};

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

SchemeHandoff::SchemeHandoff(QObject* parent) : QObject(parent) {}

SchemeHandoff::~SchemeHandoff() { close(); }

void SchemeHandoff::close() {
    if (listener_ < 0) return;
    ::close(listener_);
    listener_ = -1;
    // The file goes with the listener, so that the next start finds nobody.
    unlink(QFile::encodeName(path_).constData());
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
    sockaddr_un addr;
    if (listener_ >= 0 || !addressOf(name, addr)) return false;
    // A socket that answers belongs to a running instance; one that does not
    // was left behind by a run that ended abruptly and is replaced.
    if (const int probe = connectTo(name, QDeadlineTimer(500)); probe >= 0) {
        ::close(probe);
        return false;
    }
    const QByteArray path = QFile::encodeName(name);
    unlink(path.constData());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Only this user may connect (the folder is private too).
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || chmod(path.constData(), 0700) != 0 ||
        ::listen(fd, 16) != 0) {
        ::close(fd);
        return false;
    }
    listener_ = fd;
    path_ = name;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SchemeHandoff::onConnection);
    return true;
}

namespace {

// Writes one line to the running instance, once it is known to be this user.
bool sendLine(const QByteArray& line, const QString& name, int timeoutMs) {
    if (name.isEmpty()) return false;
    QDeadlineTimer deadline(timeoutMs);
    const int fd = connectTo(name, deadline);
    if (fd < 0) return false;
    // The listening side checks its peers; so does this one, so that a grant
    // never goes to a socket that another user put in our place.
    if (!peerIsThisUser(fd)) {
        ::close(fd);
        return false;
    }
    const QByteArray bytes = line + '\n';
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT, deadline) &&
                   !deadline.hasExpired()) {
        } else {
            ::close(fd);
            return false;
        }
    }
    // The line is in the running instance's hands; wait a while for it to
    // hang up, as a polite caller does.
    shutdown(fd, SHUT_WR);
    deadline = QDeadlineTimer(timeoutMs);
    char drain[256];
    while (waitFor(fd, POLLIN, deadline)) {
        const ssize_t n = ::read(fd, drain, sizeof drain);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
    }
    ::close(fd);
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
    for (;;) {
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // none left (or none to be had now)
        }
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto* caller = new Caller(fd, this, [this](const QByteArray* line) {
            if (!line) return;
            if (line->isEmpty()) {
                Q_EMIT activationRequested();
                return;
            }
            const QUrl address = QUrl::fromEncoded(*line, QUrl::StrictMode);
            if (isCallback(address)) Q_EMIT received(address);
        });
        caller->take();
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
