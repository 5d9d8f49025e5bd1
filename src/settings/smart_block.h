#pragma once
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "service/json.h"

namespace tavlen {

class Store;
class Menus;
class TSwitch;
class Btn;
class MenuButton;
class RunsButton;
class TextBlock;

// Smart routing of one own provider: the switch, the model that routes
// («Smart routing») to pick for the chat, the provider's model for each of
// six kinds of request (or the automatic choice), and the id to use in the
// API. Every change goes through the store (`ProvidersRecord::setSmart`); the
// block shows what the refreshed list brings. Hidden unless the service offers
// smart routing for the provider.
class SmartBlock : public QWidget {
    Q_OBJECT
public:
    struct Role {
        QString id, title, description;  // English keys but the id
    };
    static constexpr qreal kPad = 14, kRadius = 12, kGap = 12, kRolePadY = 8, kFieldHeight = 32;
    static constexpr qreal kFieldPadX = 10, kCaret = 12, kMenuMinWidth = 200, kFooterGap = 16;

    SmartBlock(Store& store, Menus& menus, const J& p, QWidget* parent = nullptr);

    static const QList<Role>& roles();
    // Whether the item offers smart routing at all.
    static bool offered(const J& p);
    // The body of the request that picks `model` for `role`.
    static QJsonObject roleBody(const QString& role, const QString& model);
    // The body that leaves every role to the automatic choice.
    static QJsonObject autoBody();

    void setBusy(bool on);
    bool on() const { return on_; }
    TSwitch* toggle() const { return switch_; }
    Btn* useButton() const { return use_; }
    const QList<MenuButton*>& roleMenus() const { return menus_; }
    RunsButton* pickAll() const { return pickAll_; }
    // The text a role's control shows: its model, or the automatic label.
    QString shownFor(const QString& role) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void set(const QString& role, const QString& model);
    QWidget* roleRow(const Role& role);
    QWidget* roleMenu(Menus& menus, const QString& role, const QStringList& choices);
    void syncUse();

    Store& store_;
    Menus& menusHost_;
    J p_;
    std::optional<qint64> id_;
    bool on_ = false;
    QString autoId_;
    TSwitch* switch_ = nullptr;
    Btn* use_ = nullptr;
    RunsButton* pickAll_ = nullptr;
    QList<MenuButton*> menus_;
};

}  // namespace tavlen
