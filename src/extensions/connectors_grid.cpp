/*
 * Builds a grid of connector cards from the catalog, the stored items and the search text. A
 * change in the store or a new query leads to the same full rebuild, which makes a fresh grid and
 * replaces the id lookup and the card order with it. The status worked out for each connector
 * drives its sort place, its highlighted look and its foot row. Clicks go out through one callback
 * that gets only the card's id, so nothing here changes the store.
 */
#include "extensions/connectors_grid.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "design/fonts.h"
#include "design/keep_place.h"
#include "design/icon.h"
#include "design/t.h"
#include "design/text_block.h"
#include "extensions/card_head.h"
#include "extensions/card_shell.h"
#include "extensions/ext_grid.h"
#include "extensions/ext_rules.h"
#include "extensions/ext_store.h"
#include "extensions/ext_tile.h"
#include "extensions/status_dot.h"
#include "service/translation.h"

namespace tavlen {

ConnectorsGrid::ConnectorsGrid(ExtStore& ext, std::function<void(const QString&)> open, QWidget* parent)
    : QWidget(parent), ext_(ext), open_(std::move(open)) {
    // The layout has to exist before the first rebuild, which adds the grid to it.
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    // The store is held by reference and must outlive this widget; the connection itself ends with
    // the widget.
    connect(&ext_, &ExtStore::changed, this, &ConnectorsGrid::rebuild);
    rebuild();
}

void ConnectorsGrid::setQuery(const QString& q) {
    // A rebuild recreates all the cards, so an unchanged query stops here.
    if (q == q_) return;
    q_ = q;
    rebuild();
}

// The tone wins over the methods, and after that only the first method counts: "oauth" followed by
// another method still gives "Sign in". An empty list and an unlisted method both give "Token".
QString ConnectorsGrid::hintKey(const QString& tone, const QStringList& methods) {
    if (tone == QLatin1String("on")) return QStringLiteral("Settings");
    if (methods.isEmpty()) return QStringLiteral("Token");
    if (methods.first() == QLatin1String("oauth")) return QStringLiteral("Sign in");
    if (methods.first() == QLatin1String("none")) return QStringLiteral("No sign-in");
    return QStringLiteral("Token");
}

QList<Cabinet::Connector> ConnectorsGrid::shown() const {
    QList<Cabinet::Connector> out;
    for (const Cabinet::Connector& c : Cabinet::shared().connectors)
        if (matches(q_, {c.name, c.desc})) out << c;
    // Stable, so catalog order holds within each group: with B and D on, A B C D becomes B D A C.
    std::stable_sort(out.begin(), out.end(), [this](const Cabinet::Connector& a, const Cabinet::Connector& b) {
        return connStatus(&a, ext_.item(a.id)).tone == QLatin1String("on") &&
               connStatus(&b, ext_.item(b.id)).tone != QLatin1String("on");
    });
    return out;
}

namespace {

// The foot row of a connector card: the status, and on catalog cards the hint.
QWidget* connectorFoot(const ConnStatus& st, const std::optional<QString>& hint) {
    auto* foot = new QWidget;
    auto* row = new QHBoxLayout(foot);
    row->setContentsMargins(0, 0, 0, 0);
    // The status gives way to the hint when the card is narrow.
    row->addWidget(new StatusDot(st.tone, st.text), 1, Qt::AlignLeft);
    if (hint) {
        const QFont font = Font::inter(ConnectorsGrid::kHintFont);
        auto* h = new TextBlock(*hint, font, T::muted);
        h->setSingleLine(true);
        // Rounded up with a pixel to spare, so a text 41.2 wide gets 43 and the row cannot squeeze
        // the hint.
        h->setMinimumWidth(int(std::ceil(TextBlock::naturalWidth(*hint, font))) + 1);
        row->addWidget(h);
    }
    return foot;
}

}  // namespace

// Forgets the old cards, fills a new grid, and only then retires the old one. Card pointers taken
// before a rebuild must not be kept, since their cards go away with the old grid.
void ConnectorsGrid::rebuild() {
    KeepPlace place(this);
    cards_.clear();
    order_.clear();
    QPointer<ExtGrid> old = grid_;
    grid_ = new ExtGrid(this);
    // Keeps the lookup, the order and the grid in step; each card has to be added through here.
    auto add = [this](const QString& id, CardShell* card) {
        KeepPlace::key(card, id);
        cards_.insert(id, card);
        order_ << id;
        grid_->addWidget(card);
    };
    auto opener = [this](const QString& id) {
        // The id is captured by value because the click comes long after the loop has ended. With
        // no callback set, a click does nothing.
        return [this, id] {
            if (open_) open_(id);
        };
    };
    for (const Cabinet::Connector& c : shown()) {
        const ConnStatus st = connStatus(&c, ext_.item(c.id));
        const bool on = st.tone == QLatin1String("on");
        auto* card = new CardShell(on, opener(c.id));
        card->setAccessibleName(c.name);
        card->column()->addWidget(new CardHead(new ExtTile(c.icon, c.id, on, CardHead::kTile), c.name, c.desc));
        card->column()->addStretch(1);
        card->column()->addWidget(connectorFoot(st, L(hintKey(st.tone, ExtPick::methods(c, ext_.auth())))));
        add(c.id, card);
    }
    for (const ExtItem& it : ExtPick::customServers(ext_.items(), q_)) {
        const ConnStatus st = connStatus(nullptr, it);
        const bool on = st.tone == QLatin1String("on");
        // The title is the record's name if that is a string, else its server if that is one, else
        // this general label.
        QString name = L("MCP server");
        if (it.data["name"].raw && it.data["name"].raw->isString())
            name = it.text(QStringLiteral("name"));
        else if (it.data["server"].raw && it.data["server"].raw->isString())
            name = it.text(QStringLiteral("server"));
        auto* card = new CardShell(on, opener(it.id));
        // An empty string also passes the checks above, so the accessible name needs its own
        // fallback.
        card->setAccessibleName(name.isEmpty() ? L("MCP server") : name);
        auto* head = new CardHead(new ExtTile(QStringLiteral("Plug"), std::nullopt, on, CardHead::kTile), name,
                                  it.text(QStringLiteral("url")));
        head->setDescMono();
        card->column()->addWidget(head);
        card->column()->addStretch(1);
        card->column()->addWidget(connectorFoot(st, std::nullopt));
        add(it.id, card);
    }
    // Added whatever the query is, so it stays last even when nothing matches.
    auto* addCard = new CardShell(false, opener(QStringLiteral("+mcp")));
    addCard->setAccessibleName(L("Your MCP server"));
    addCard->column()->addWidget(
        new CardHead(new ExtTile(QStringLiteral("Plug"), std::nullopt, false, CardHead::kTile), L("Your MCP server"),
                     L("Any remote MCP server by its https address, with a sign-in or without.")));
    addCard->column()->addStretch(1);
    auto* cta = new QWidget;
    auto* row = new QHBoxLayout(cta);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* plus = new Icon(Ph::plus, 14, PhWeight::regular);
    plus->setColor(T::fg(0.8));
    row->addWidget(plus);
    auto* addText = new TextBlock(L("Add"), Font::inter(12.5, QFont::Medium), T::fg);
    addText->setColor(T::fg, 0.8);
    addText->setSingleLine(true);
    row->addWidget(addText);
    row->addStretch(1);
    addCard->column()->addWidget(cta);
    add(QStringLiteral("+mcp"), addCard);
    layout()->addWidget(grid_);
    // A child created under an already visible parent starts hidden, so it is shown before the
    // place is restored.
    grid_->show();
    place.restore();
    // Null on the first build. Later the old grid is hidden at once, but deleted from the event
    // loop, since a rebuild may have begun in a handler of one of its cards.
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

}  // namespace tavlen
