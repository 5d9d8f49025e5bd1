#pragma once
#include <QPointer>
#include <QWidget>
#include <optional>

namespace tavlen {

class Btn;
class CardSection;
class LoadFailure;
class SettingsState;
class LimitUsage;
class Spinner;
class Store;
class TField;

// The daily spending cap of the key in use: what was spent in the last 24
// hours, the cap as a bar, a field to set it and a button to remove it.
// Reads the page's key settings through its SettingsState and saves through
// the store (`KeySettingsRecord::saveLimit`), which files the reply; when
// the page could not load them it says so and offers a retry rather than
// showing an invented "no limit". Shown only for an account with an id.
class LimitCard : public QWidget {
    Q_OBJECT
public:
    LimitCard(Store& store, SettingsState& settings, QWidget* parent = nullptr);

    // The whole number typed (blanks, line breaks and underscores ignored),
    // or 0 when it is none or does not fit 64 bits.
    static qint64 enteredAmount(const QString& value);
    // A positive amount in a field that holds more than blanks.
    static bool validEntry(const QString& value);

    const QString& value() const { return value_; }
    // A save of the limit is on its way (the store's).
    bool busy() const;
    TField* field() const { return field_; }
    Btn* saveButton() const { return save_; }
    Btn* removeButton() const { return remove_; }
    LimitUsage* usage() const { return usage_; }
    Spinner* spinner() const { return spinner_; }
    LoadFailure* failure() const { return failure_; }

private:
    void save(std::optional<qint64> n);
    void followLimit();
    void sync();

    Store& store_;
    QPointer<SettingsState> settings_;
    QString value_;
    std::optional<std::optional<double>> shownLimit_;
    CardSection* section_;
    Spinner* spinner_;
    LoadFailure* failure_;
    QWidget* idle_;
    LimitUsage* usage_;
    TField* field_;
    Btn* save_;
    Btn* remove_;
};

}  // namespace tavlen
