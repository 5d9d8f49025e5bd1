#pragma once
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

namespace tavlen {

class Store;
class SettingsState;
class Spinner;
class Pill;
class LoadFailure;
class CacheModeBox;

// The key's prompt-cache mode: three pills and a box explaining each mode,
// the active one highlighted. A tap shows the new mode at once and saves it
// through the store (`KeySettingsRecord::chooseCacheMode` and its queue,
// `Store::cacheModes`), which outlives the card: saves go out one at a time
// and the latest tap decides: taps made while a save runs wait, only the
// last of them is sent, and the end of the run shows the mode the service
// was last known to hold.
class CacheCard : public QWidget {
    Q_OBJECT
public:
    struct Mode {
        QString id, title, badge, text;  // English keys but the id
    };
    static constexpr qreal kBoxesAbove = 12, kBoxGap = 8;

    CacheCard(Store& store, SettingsState& state, QWidget* parent = nullptr);

    static const QList<Mode>& modes();
    // Shows `id` at once and saves it.
    void save(const QString& id);

    const QList<Pill*>& pills() const { return pills_; }
    const QList<CacheModeBox*>& boxes() const { return boxes_; }
    Spinner* spinner() const { return spinner_; }
    bool saving() const;

private:
    void sync();

    Store& store_;
    SettingsState& state_;
    Spinner* spinner_;
    LoadFailure* failure_;
    QWidget* body_;
    QList<Pill*> pills_;
    QList<CacheModeBox*> boxes_;
};

}  // namespace tavlen
