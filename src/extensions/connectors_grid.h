#pragma once
#include <QHash>
#include <QWidget>
#include <functional>

#include "service/cabinet.h"

namespace tavlen {

class CardShell;
class ExtGrid;
class ExtStore;

// The connectors of the catalog that match the search, connected ones
// first, then the account's own MCP servers, then the tile that adds one.
// A click on any card hands its id ("+mcp" for the add tile) to `open`.
class ConnectorsGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kHintFont = 12, kUrlFont = 12;

    ConnectorsGrid(ExtStore& ext, std::function<void(const QString&)> open, QWidget* parent = nullptr);
    void setQuery(const QString& q);
    // The catalog connectors shown for a query, in the order of the cards.
    QList<Cabinet::Connector> shown() const;
    // The hint at the foot of a catalog card ("Settings", "Sign in", …), untranslated.
    static QString hintKey(const QString& tone, const QStringList& methods);

    ExtGrid* grid() const { return grid_; }
    CardShell* card(const QString& id) const { return cards_.value(id); }
    // Ids of the cards in order; the add tile is "+mcp".
    QStringList order() const { return order_; }

private:
    void rebuild();

    ExtStore& ext_;
    std::function<void(const QString&)> open_;
    QString q_;
    ExtGrid* grid_ = nullptr;
    QHash<QString, CardShell*> cards_;
    QStringList order_;
};

}  // namespace tavlen
