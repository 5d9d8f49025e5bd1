#pragma once
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace tavlen {

// The way back from the browser to the program: the desktop opens "tavlen:"
// addresses with a second instance of the program (the x-scheme-handler/tavlen
// desktop entry), which hands the address to the running instance over a
// local socket that only this user can open, and exits.
//
// In main():
//   if (const auto address = SchemeHandoff::addressIn(app.arguments())) {
//       SchemeHandoff::send(*address);   // to the running instance, if any
//       return 0;
//   }
//   SchemeHandoff handoff;
//   handoff.listen();
//   QObject::connect(&handoff, &SchemeHandoff::received, auth, &AuthFlow::deliver);
//   SchemeHandoff::registerHandler();   // once per start; does nothing when already registered
class SchemeHandoff : public QObject {
    Q_OBJECT
public:
    explicit SchemeHandoff(QObject* parent = nullptr);

    // The socket for this user, in the user's runtime folder.
    static QString serverName();
    // Starts taking addresses. False when another instance already takes them
    // (or the socket cannot be made).
    bool listen(const QString& name = serverName());
    // Hands an address to the running instance; true when it was delivered.
    static bool send(const QUrl& address, const QString& name = serverName(), int timeoutMs = 2000);

    // The first argument that is a callback address, if any.
    static std::optional<QUrl> addressIn(const QStringList& arguments);
    // A callback address: scheme "tavlen", valid, and of a sane length.
    static bool isCallback(const QUrl& address);

    // The desktop entry that makes `program` the handler of "tavlen:" addresses.
    static QByteArray desktopEntry(const QString& program);
    // Installs that entry for this user and makes it the scheme's handler,
    // unless both are in place already. Failures are only logged.
    static void registerHandler();

Q_SIGNALS:
    // A callback address arrived from another instance.
    void received(const QUrl& address);

private:
    void onConnection();

    QLocalServer server_;
};

}  // namespace tavlen
