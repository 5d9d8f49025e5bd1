#pragma once
#include <QCoroTask>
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
// the active one highlighted. A tap shows the new mode at once and saves it.
// Saves go out one at a time and the latest tap decides: taps made while a
// save runs wait, only the last of them is sent, and a failed save puts
// back the mode the service was last known to hold.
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
    bool saving() const { return saving_; }

private:
    void sync();
    QCoro::Task<void> drain();

    Store& store_;
    SettingsState& state_;
    Spinner* spinner_;
    LoadFailure* failure_;
    QWidget* body_;
    QList<Pill*> pills_;
    QList<CacheModeBox*> boxes_;
    bool saving_ = false;
    // The tap waiting for the save under way to end.
    std::optional<QString> pending_;
    // The mode shown before the first tap of the current run of saves.
    std::optional<QString> heldMode_;
};

}  // namespace tavlen
