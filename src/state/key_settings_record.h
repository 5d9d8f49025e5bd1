#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>
#include <utility>

#include "engine/choice_queue.h"
#include "engine/write_line.h"
#include "model/key_settings.h"
#include "state/store.h"

namespace tavlen {

class Store;

// The settings of the key in use (its prompt-cache mode, its daily limit,
// what it spent) as the window shows them, and the one place that reads and
// writes them: a page asks it and shows what it files. It lives as long as
// the store, so a write made on the page ends here even when the page goes,
// and the page entered again shows how it ended.
//
// A read asked while a choice of the cache mode or a limit was on its way,
// or before one was made, may bring the setting as it was before: that
// field keeps what the writes decided (`ChoiceQueue::decided`,
// `WriteLine::decided`), the rest comes from the read. A read that fails or
// does not parse files nothing; it is told as a failure with a retry.
class KeySettingsRecord : public QObject {
    Q_OBJECT
public:
    KeySettingsRecord(Store& store, ChoiceQueue& cacheModes);

    // None until a read came in, and after a failed one.
    const std::optional<KeySettings>& settings() const { return settings_; }
    // Files `v` as what the key holds, as a read does.
    void setSettings(std::optional<KeySettings> v);
    // The last read failed; cleared by the next one that comes in.
    bool failed() const { return failed_; }
    bool loading() const { return loading_; }

    // Reads the settings of the key in use (nothing for an account without
    // a key id). A read of another key's settings drops what was shown of
    // the previous one first; a newer read makes an older one stale.
    QCoro::Task<void> load();
    // Shows `id` at once and saves it through the store's queue.
    void chooseCacheMode(const QString& id);
    // Saves the daily limit (none removes it); nothing while a save of it
    // is on its way.
    void saveLimit(std::optional<qint64> n);
    bool savingLimit() const;
    // The account is left: nothing of it is shown any more.
    void forget();

Q_SIGNALS:
    void changed();

private:
    using Limits = WriteLine<std::optional<double>>;
    QCoro::Task<void> sendLimit(std::optional<qint64> n, Limits::Turn taken);
    void settled(const std::optional<QString>& held);

    Store& store_;
    ChoiceQueue& cacheModes_;
    Limits limits_;
    std::optional<KeySettings> settings_;
    // The key the settings shown belong to.
    std::optional<qint64> key_;
    bool failed_ = false;
    bool loading_ = false;
    quint64 generation_ = 0;
    // What the writes decided, for a read that may hold what they replaced:
    // the newest choice of the mode, then what its reply held; the limit
    // the newest save's reply held.
    std::optional<QString> modeDecided_;
    // The era of the writes and the key the newest choice was made under.
    Store::Under chosenUnder_;
    std::optional<std::optional<double>> limitDecided_;
};

}  // namespace tavlen
