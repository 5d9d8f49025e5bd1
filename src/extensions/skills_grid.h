#pragma once
#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "service/cabinet.h"

namespace tavlen {

class CardShell;
class ExtGrid;
class ExtStore;
class Store;
class TSwitch;

// The skills of the catalog that match the search, in catalog order, then
// the user's own skills. Each card has its switch. A catalog skill opens a
// read-only viewer over the page; an own skill goes to `edit`.
class SkillsGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kBodyFont = 12.5, kBodyLineGap = 3, kBodyPadX = 16, kBodyPadY = 12, kBodyRadius = 12;

    SkillsGrid(Store& store, ExtStore& ext, std::function<void(const QString&)> edit, QWidget* parent = nullptr);
    void setQuery(const QString& q);
    // Switches a skill; the store shows the new state at once when it holds a record.
    void toggle(const QString& id, bool on);
    // Whether a catalog skill is on now.
    bool isOn(const QString& id) const;

    ExtGrid* grid() const { return grid_; }
    CardShell* card(const QString& id) const { return cards_.value(id); }
    TSwitch* toggleOf(const QString& id) const { return switches_.value(id); }
    QStringList order() const { return order_; }
    // The catalog skill whose viewer is open.
    const std::optional<QString>& viewing() const { return view_; }

private:
    void rebuild();
    void openViewer(const QString& id);
    QCoro::Task<void> run(QString id, bool on);

    Store& store_;
    ExtStore& ext_;
    std::function<void(const QString&)> edit_;
    QString q_;
    std::optional<QString> view_;
    ExtGrid* grid_ = nullptr;
    QHash<QString, CardShell*> cards_;
    QHash<QString, TSwitch*> switches_;
    QStringList order_;
};

}  // namespace tavlen
