#include "service/keychain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QStringDecoder>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include "service/translation.h"

namespace tavlen {

namespace {

// A locked store may ask the user to unlock it; give that some time, but never hang.
constexpr int storeWaitMs = 30'000;

// Runs one job and waits for its end in a local loop that leaves user input
// alone. Returns false when the job failed or did not answer in time.
bool run(QKeychain::Job* job) {
    job->setAutoDelete(false);
    job->setInsecureFallback(false);  // never a plain file in place of the store
    QEventLoop loop;
    bool ended = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer::singleShot(storeWaitMs, &loop, &QEventLoop::quit);
    job->start();
    if (!ended) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return ended && job->error() == QKeychain::NoError;
}

std::shared_ptr<SecretStore>& currentStore() {
    static std::shared_ptr<SecretStore> store = std::make_shared<SystemSecretStore>();
    return store;
}

// The key of this run when the store could not keep it.
MemorySecretStore& runStore() {
    static MemorySecretStore store;
    return store;
}

bool g_sessionOnly = false;

}  // namespace

// ---- SystemSecretStore ----

std::optional<QByteArray> SystemSecretStore::read(const QString& service, const QString& account) {
    QKeychain::ReadPasswordJob job(service);
    job.setKey(account);
    if (!run(&job)) return std::nullopt;
    return job.binaryData();
}

bool SystemSecretStore::write(const QString& service, const QString& account, const QByteArray& data) {
    QKeychain::WritePasswordJob job(service);
    job.setKey(account);
    // Stored as text, so that a keyring manager shows the key itself rather
    // than its base64 form. Reading takes both (binaryData() decodes an
    // item that an earlier version stored as binary).
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(data);
    if (decoder.hasError())
        job.setBinaryData(data);
    else
        job.setTextData(text);
    return run(&job);
}

bool SystemSecretStore::available() {
    static const bool running = [] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()) return false;
        const QStringList names{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                                QStringLiteral("org.kde.kwalletd5")};
        const QStringList activatable = bus.interface()->activatableServiceNames().value();
        for (const QString& name : names)
            if (bus.interface()->isServiceRegistered(name).value() || activatable.contains(name)) return true;
        return false;
    }();
    return running;
}

void SystemSecretStore::remove(const QString& service, const QString& account) {
    QKeychain::DeletePasswordJob job(service);
    job.setKey(account);
    run(&job);
}

// ---- MemorySecretStore ----

std::optional<QByteArray> MemorySecretStore::read(const QString& service, const QString& account) {
    const auto it = items_.find({service, account});
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

bool MemorySecretStore::write(const QString& service, const QString& account, const QByteArray& data) {
    if (failWrites) return false;
    items_[{service, account}] = data;
    return true;
}

void MemorySecretStore::remove(const QString& service, const QString& account) {
    items_.erase({service, account});
}

// ---- Keychain ----

namespace Keychain {

SecretStore& store() {
    return *currentStore();
}

void setStoreForTests(std::shared_ptr<SecretStore> store) {
    currentStore() = store ? std::move(store) : std::make_shared<SystemSecretStore>();
    runStore().remove(QLatin1String(service), QLatin1String(account));
    g_sessionOnly = false;
}

std::optional<QString> read() {
    std::optional<QByteArray> data = runStore().read(QLatin1String(service), QLatin1String(account));
    if (!data) data = store().read(QLatin1String(service), QLatin1String(account));
    if (!data) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*data);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

void save(const QString& key) {
    const QByteArray data = key.toUtf8();
    store().remove(QLatin1String(service), QLatin1String(account));
    if (store().write(QLatin1String(service), QLatin1String(account), data)) {
        runStore().remove(QLatin1String(service), QLatin1String(account));
        return;
    }
    // No secret store: keep the key for this run only, and say so once.
    runStore().write(QLatin1String(service), QLatin1String(account), data);
    const bool first = !g_sessionOnly;
    g_sessionOnly = true;
    if (first) Q_EMIT notifier()->sessionOnly();
}

void remove() {
    runStore().remove(QLatin1String(service), QLatin1String(account));
    store().remove(QLatin1String(service), QLatin1String(account));
}

bool sessionOnly() {
    return g_sessionOnly;
}

bool keepsKeys() {
    return !g_sessionOnly && store().available();
}

QString sessionOnlyNotice() {
    return L("The system keychain is not available: the key is kept until the program closes.");
}

Notifier* notifier() {
    static Notifier* n = new Notifier;
    return n;
}

}  // namespace Keychain

}  // namespace tavlen
