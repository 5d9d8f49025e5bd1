#pragma once
#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

#include "service/json.h"

namespace tavlen {

class Store;
class Menus;
class Spinner;
class Rows;
class TextBlock;
class TField;
class Seg;
class Pill;
class Btn;
class RunsButton;
class LoadFailure;
class ProviderRow;

// The user's own model providers: the list of connected ones, each a
// ProviderRow, and the form that adds one, with presets of well-known
// providers. The list and every action on it are the store's
// (`ProvidersRecord`): the section shows what it files, and waits while a
// write of it is on its way. Only for an account with an id.
class ProvidersSection : public QWidget {
    Q_OBJECT
public:
    struct Preset {
        QString id, name, kind, base;
    };
    static constexpr qreal kFormGap = 14, kLabelGap = 6, kFont = 13.5;

    ProvidersSection(Store& store, Menus& menus, QWidget* parent = nullptr);

    static const QList<Preset>& presets();
    bool present() const;
    // The form's body for POST "/api/providers".
    QJsonObject body() const;
    // Whether the address may be sent: https with a host.
    static bool safeBase(const QString& base);
    bool atLimit() const;
    bool canConnect() const;

    void choose(const QString& id);

    const std::optional<QList<J>>& list() const;
    int max() const;
    bool busy() const;
    const QString& preset() const { return preset_; }
    const QString& name() const { return name_; }
    const QString& kind() const { return kind_; }
    const QString& base() const { return base_; }
    const QString& key() const { return key_; }
    const QString& models() const { return models_; }
    bool manual() const { return manual_; }

    const QList<ProviderRow*>& rows() const { return rowViews_; }
    LoadFailure* failure() const { return failure_; }
    const QList<Pill*>& presetPills() const { return presetPills_; }
    TField* nameField() const { return nameField_; }
    TField* baseField() const { return baseField_; }
    TField* keyField() const { return keyField_; }
    TField* modelsField() const { return modelsField_; }
    Seg* kindSeg() const { return kindSeg_; }
    Btn* connectButton() const { return connect_; }
    RunsButton* manualButton() const { return manualButton_; }
    RunsButton* hint() const { return hint_; }
    TextBlock* limitText() const { return limit_; }
    TextBlock* baseError() const { return baseError_; }
    TextBlock* emptyLine() const { return empty_; }
    Spinner* spinner() const { return spinner_; }

private:
    void add();
    void recordChanged();
    void syncList();
    void syncForm();
    QWidget* labeled(const QString& label, QWidget* field);

    Store& store_;
    Menus& menus_;
    // The store's list the rows were built for.
    quint64 shownVersion_ = 0;
    QString preset_, name_, kind_, base_, key_, models_;
    bool manual_ = false;
    // Rows whose model list is open, by their place in the list.
    QSet<int> open_;

    Spinner* spinner_;
    TextBlock* empty_;
    LoadFailure* failure_;
    Rows* rowsBox_;
    QList<ProviderRow*> rowViews_;
    QList<Pill*> presetPills_;
    TField* nameField_;
    Seg* kindSeg_;
    TField* baseField_;
    TextBlock* baseError_;
    TField* keyField_;
    QWidget* modelsBox_;
    TField* modelsField_;
    RunsButton* manualButton_;
    Btn* connect_;
    TextBlock* limit_;
    RunsButton* hint_;
};

}  // namespace tavlen
