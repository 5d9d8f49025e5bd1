#pragma once
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QCoroTask>
#include <QWidget>

#include "service/cabinet.h"

namespace tavlen {

class CardShell;
class ExtGrid;
class ExtStore;
class Store;
class TSwitch;

// The plugins of the catalog that match the search, one card each with its
// switch, its commands and the skills and connectors it brings. A switch
// turns the whole plugin on or off through the store and reports by toast.
class PluginsGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kChipGap = 6, kChipFont = 11.5, kContentsFont = 12;

    PluginsGrid(Store& store, ExtStore& ext, QWidget* parent = nullptr);
    void setQuery(const QString& q);
    // The plugins shown for a query, in catalog order.
    static QList<Cabinet::Plugin> shown(const QString& q);
    // Starts switching a plugin, its switch waiting until the requests have
    // ended; a second request for the same plugin while one runs starts
    // nothing.
    void toggle(const QString& id, bool on);

    ExtGrid* grid() const { return grid_; }
    CardShell* card(const QString& id) const { return cards_.value(id); }
    TSwitch* toggleOf(const QString& id) const { return switches_.value(id); }
    bool busy(const QString& id) const { return busy_.contains(id); }

private:
    void rebuild();
    QWidget* cardFor(const Cabinet::Plugin& p);
    QCoro::Task<void> run(QString id, bool on);

    Store& store_;
    ExtStore& ext_;
    QString q_;
    QSet<QString> busy_;
    ExtGrid* grid_ = nullptr;
    QHash<QString, CardShell*> cards_;
    QHash<QString, TSwitch*> switches_;
};

}  // namespace tavlen
