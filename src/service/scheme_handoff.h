#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace tavlen {

// The way back from the browser to the program, and the one-instance rule:
// the desktop opens "tavlen:" addresses with a second instance of the program
// (the x-scheme-handler/tavlen desktop entry), which hands the address to the
// running instance over a local socket and exits; a second plain start asks
// the running instance to come to the front, and exits too.
//
// The socket lives only in a folder that this user owns with mode 0700, and
// each side checks that the other end is this same user.
//
// In main():
//   if (SchemeHandoff::handOver(app.arguments())) return 0;   // another instance takes it
//   SchemeHandoff handoff;
//   handoff.listen();
//   QObject::connect(&handoff, &SchemeHandoff::received, auth, &AuthFlow::deliver);
//   QObject::connect(&handoff, &SchemeHandoff::activationRequested, window, ...);
//   SchemeHandoff::registerHandlerLater(icon);   // off the start-up path
class SchemeHandoff : public QObject {
    Q_OBJECT
public:
    explicit SchemeHandoff(QObject* parent = nullptr);
    ~SchemeHandoff() override;

    // The socket for this user, in the user's runtime folder when that is
    // private, else in a private folder of its own under the temp folder;
    // empty when no private folder can be had (then nothing is handed over).
    static QString serverName();
    // Whether `path` is a real folder (not a link) of this user with mode 0700.
    static bool isPrivateFolder(const QString& path);
    // Starts taking addresses. False when another instance already takes them
    // (or the socket cannot be made).
    bool listen(const QString& name = serverName());
    // Hands an address to the running instance; true when it was delivered.
    static bool send(const QUrl& address, const QString& name = serverName(), int timeoutMs = 2000);
    // Asks the running instance to bring its window to the front; true when one answered.
    static bool activate(const QString& name = serverName(), int timeoutMs = 2000);
    // What a start does with its arguments while another instance may run:
    // true when this instance must end without a window. An argument that
    // begins with "tavlen:" (any case) is handed over when it is a callback
    // address and dropped when not, and the instance ends either way; a
    // plain start ends only when a running instance took the activation.
    static bool handOver(const QStringList& arguments, const QString& name = serverName());

    // The first argument that is a callback address, if any.
    static std::optional<QUrl> addressIn(const QStringList& arguments);
    // A callback address: scheme "tavlen", valid, and of a sane length.
    static bool isCallback(const QUrl& address);

    // The desktop entry that makes `program` the handler of "tavlen:" addresses.
    static QByteArray desktopEntry(const QString& program);
    // The entry's file and the icon it names, for this user.
    static QString desktopEntryPath();
    static QString iconPath();
    // Whether the entry must be (re)written: it is missing or runs another program.
    static bool registrationNeeded(const QString& entryPath, const QString& program);
    // Installs the entry (and the icon, given as PNG bytes, when it is
    // missing) and makes it the scheme's handler. Does nothing when the entry
    // is in place already. Blocking; failures are only logged.
    static void registerHandler(const QByteArray& iconPng = {});
    // The same on a worker thread, so that no start waits for it.
    static void registerHandlerLater(const QByteArray& iconPng = {});

Q_SIGNALS:
    // A callback address arrived from another instance.
    void received(const QUrl& address);
    // Another plain start of the program asked for this window.
    void activationRequested();

private:
    void onConnection();
    void close();

    // The listening socket and its file; plain system calls, so that a start
    // touches none of the network library for the hand-over.
    int listener_ = -1;
    QString path_;
};

}  // namespace tavlen
