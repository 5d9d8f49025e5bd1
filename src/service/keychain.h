#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace tavlen {

// Where the one secret lives: the desktop's secret store in the program, a
// map in memory in tests. One secret per (service, account) pair.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The stored bytes, or none when there is no item or the store failed.
    virtual std::optional<QByteArray> read(const QString& service, const QString& account) = 0;
    // Replaces the item. False when the store could not keep it.
    virtual bool write(const QString& service, const QString& account, const QByteArray& data) = 0;
    // Deletes the item; finding none is not a failure.
    virtual void remove(const QString& service, const QString& account) = 0;
    // Whether a store runs that can keep the item at all.
    virtual bool available() { return true; }
};

// The desktop's Secret Service through qtkeychain, never with its plain-file
// fallback. Calls are synchronous: each waits (briefly, in a local event loop
// that ignores user input) for the store's answer.
class SystemSecretStore : public SecretStore {
public:
    std::optional<QByteArray> read(const QString& service, const QString& account) override;
    bool write(const QString& service, const QString& account, const QByteArray& data) override;
    void remove(const QString& service, const QString& account) override;
    // A Secret Service (or a KDE wallet) on the session bus, asked once per run.
    bool available() override;
};

// A store in memory, for tests and for a run without a secret store.
class MemorySecretStore : public SecretStore {
public:
    std::optional<QByteArray> read(const QString& service, const QString& account) override;
    bool write(const QString& service, const QString& account, const QByteArray& data) override;
    void remove(const QString& service, const QString& account) override;
    bool available() override { return !failWrites; }
    // How many items are held (tests check that saving twice keeps one).
    int count() const { return int(items_.size()); }
    // Makes every later write fail, as a store that is not running does.
    bool failWrites = false;

private:
    std::map<std::pair<QString, QString>, QByteArray> items_;
};

// The keychain item that keeps the service key between launches (account
// "api-key" under the application's fixed service name). Failures are never
// reported to the caller: a failed read means "no key", a failed save means the
// key is not remembered. When the secret store cannot keep the key, the key is
// held in memory for this run only and `Keychain::notifier()` says so once, so
// the window can tell the user; it is never written to a file or the settings.
namespace Keychain {
inline constexpr const char* service = "app.tavlen.desktop";
inline constexpr const char* account = "api-key";

// The stored key, or none (no item, a failure, or bytes that are not UTF-8).
std::optional<QString> read();
// Replaces the item with `key`.
void save(const QString& key);
// Deletes the item (the outcome is ignored).
void remove();

// True once a save could not reach the secret store in this run.
bool sessionOnly();
// Whether a saved key will outlast this run: a store runs and no save failed.
bool keepsKeys();

// Replaces the store (tests pass a MemorySecretStore); null restores the system store.
void setStoreForTests(std::shared_ptr<SecretStore> store);
SecretStore& store();

// The user text for a key that is kept for this run only.
QString sessionOnlyNotice();

class Notifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // A save failed: the key lives for this run only.
    void sessionOnly();
};
Notifier* notifier();
}  // namespace Keychain

}  // namespace tavlen
