/*
 * Turns the catalog's plugins into cards and replaces the whole grid whenever the query or the
 * records change. A switch leads through toggle, which marks the plugin busy, to the coroutine
 * run, which waits for the store and then reports by toast. While any plugin is busy, record
 * changes are not drawn; the rebuild at the end of run catches up with them. Keyboard focus is
 * carried across rebuilds by keys given to the switches.
 */
#include "extensions/plugins_grid.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/keep_place.h"
#include "design/t.h"
#include "design/t_switch.h"
#include "design/take_place.h"
#include "design/text_block.h"
#include "engine/failure_reason.h"
#include "extensions/card_head.h"
#include "extensions/card_shell.h"
#include "extensions/ext_grid.h"
#include "extensions/ext_rules.h"
#include "extensions/ext_runs.h"
#include "extensions/ext_store.h"
#include "extensions/ext_tile.h"
#include "extensions/ext_flow_row.h"
#include "state/store.h"
#include "service/translation.h"

namespace tavlen {

namespace {

// One slash command: "/name" in the monospaced face on a faint rounded
// chip; its description shows as the tooltip.
class CommandChip : public QWidget {
public:
    static constexpr qreal kPadX = 6, kPadY = 2, kRadius = 6;

    CommandChip(const Cabinet::Command& c, QWidget* parent = nullptr)
        : QWidget(parent), text_(QLatin1Char('/') + c.name) {
        setToolTip(c.desc);
        setAccessibleName(text_);
        // Needs text_, which the initializer list has set by now.
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(Font::mono(PluginsGrid::kChipFont));
        // Rounded up so the text is not cut: an advance of 50.2 gives 50.2 + 12 = 62.2, so 63
        // wide. paintEvent must use this same font.
        return QSize(int(std::ceil(fm.horizontalAdvance(text_) + 2 * kPadX)), int(std::ceil(fm.height() + 2 * kPadY)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath r;
        r.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        p.fillPath(r, T::fg(0.06));
        p.setPen(T::fg(0.8));
        p.setFont(Font::mono(PluginsGrid::kChipFont));
        DrawnText::line(p, QRectF(rect()), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

}  // namespace

PluginsGrid::PluginsGrid(Store& store, ExtStore& ext, QWidget* parent) : QWidget(parent), store_(store), ext_(ext) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // While a plugin switches, its requests change the records one by one;
    // the grid is built again once, when it has ended, so a reader hears
    // the switch the keyboard is on only where it lands.
    connect(&ext_, &ExtStore::changed, this, [this] {
        if (busy_.isEmpty()) rebuild();
    });
    rebuild();
}

void PluginsGrid::setQuery(const QString& q) {
    if (q == q_) return;
    q_ = q;
    rebuild();
}

// Command names count as well as the plugin's name and description; command descriptions do not.
// An empty needle is contained in every name, so a blank query keeps any plugin that has a
// command.
QList<Cabinet::Plugin> PluginsGrid::shown(const QString& q) {
    const QString needle = q.trimmed().toLower();
    QList<Cabinet::Plugin> out;
    for (const Cabinet::Plugin& p : Cabinet::shared().plugins) {
        bool keep = matches(q, {p.name, p.desc});
        for (const Cabinet::Command& c : p.commands) keep = keep || c.name.toLower().contains(needle);
        if (keep) out << p;
    }
    return out;
}

// Builds one card from the record as it stands now; a plugin without a record counts as off. The
// card and its switch are also entered in the lookup maps, which rebuild clears first.
QWidget* PluginsGrid::cardFor(const Cabinet::Plugin& p) {
    const auto rec = ext_.item(p.id);
    const bool on = rec && rec->enabled;
    auto* card = new CardShell(on, nullptr);
    card->setAccessibleName(p.name);
    cards_.insert(p.id, card);
    auto* sw = new TSwitch(on);
    sw->setAccessibleName(p.name);
    const QString id = p.id;
    // Captures the state the card was built with, so a click asks for its opposite; the rebuild
    // after a switch brings a fresh capture.
    sw->setAction([this, id, on] { toggle(id, !on); });
    // While its requests run the switch waits, keeping the keyboard's place.
    sw->setPending(busy_.contains(p.id));
    switches_.insert(p.id, sw);
    KeepPlace::key(sw, p.id);
    card->column()->addWidget(
        new CardHead(new ExtTile(p.icon, std::nullopt, on, CardHead::kTile), p.name, p.desc, sw));
    auto* chips = new ExtFlowRow(kChipGap);
    for (const Cabinet::Command& c : p.commands) chips->addWidget(new CommandChip(c));
    card->column()->addWidget(chips);

    auto* contents = new QVBoxLayout;
    contents->setSpacing(2);
    contents->setContentsMargins(0, 0, 0, 0);
    QStringList skills;
    for (const QString& s : p.skills) skills << ExtPick::skillName(s);
    contents->addWidget(new TextBlock(L("Skills") + QStringLiteral(": ") + skills.join(QStringLiteral(", ")),
                                      Font::inter(kContentsFont), T::muted));
    if (!p.connectors.isEmpty()) {
        // One run per connector, coloured by its own link. The comma belongs to the run after it:
        // with A linked and B not, the runs are "A" in the foreground and ", B" muted.
        QList<ExtRuns::Run> runs{{L("Connectors") + QStringLiteral(": "), T::muted}};
        for (int i = 0; i < p.connectors.size(); ++i) {
            const auto c = ext_.item(p.connectors[i]);
            const bool linked = c && c->connected;
            runs.append({(i ? QStringLiteral(", ") : QString()) + ExtPick::connectorName(p.connectors[i]),
                         linked ? T::fg : T::muted});
        }
        contents->addWidget(new ExtRuns(runs, Font::inter(kContentsFont)));
    }
    card->column()->addLayout(contents);
    card->column()->addStretch(1);
    return card;
}

// Builds the new grid beside the old one and then swaps them. The keyboard's place is noted before
// anything changes and restored once the new grid is shown.
void PluginsGrid::rebuild() {
    KeepPlace place(this);
    cards_.clear();
    switches_.clear();
    ExtGrid* old = grid_;
    grid_ = new ExtGrid(this);
    for (const Cabinet::Plugin& p : shown(q_)) grid_->addWidget(cardFor(p));
    // The layout takes the grid only if it was not put in the old one's place.
    if (!takePlace(old, grid_)) layout()->addWidget(grid_);
    grid_->show();
    place.restore();
    if (old) {
        old->hide();
        // Deleted later, not at once, so that code of its widgets still on the stack can finish.
        old->deleteLater();
    }
}

void PluginsGrid::toggle(const QString& id, bool on) {
    if (busy_.contains(id)) return;
    // Marked before run starts, since the coroutine runs at once up to its first wait, and a
    // change signalled in that time must already find the plugin busy.
    busy_.insert(id);
    if (TSwitch* sw = switches_.value(id)) sw->setPending(true);
    run(id, on);
}

// Takes `id` by value, because the caller's string may be gone when the coroutine resumes. The
// grid and both stores may go during the wait too, hence the guarded pointers.
QCoro::Task<void> PluginsGrid::run(QString id, bool on) {
    QPointer<PluginsGrid> self(this);
    QPointer<Store> store(&store_);
    QPointer<ExtStore> ext(&ext_);
    std::exception_ptr failure;
    try {
        co_await ext->setPlugin(id, on);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure is reported even if the grid has gone, as long as the Store lives; the success
    // toast needs the grid as well. Turning off without a failure says nothing.
    if (failure) {
        // The title says which switch failed; the reason beside it gives the
        // service's own words, or its status with the advice to try later
        // where another try can work, so the advice is not said twice.
        if (store)
            store->notify(on ? L("The plugin was not turned on") : L("The plugin was not turned off"),
                          failureReason(failure), false);
    } else if (on && self && store && ext) {
        for (const Cabinet::Plugin& p : Cabinet::shared().plugins) {
            if (p.id != id) continue;
            QStringList missing;
            for (const QString& c : p.connectors) {
                const auto rec = ext->item(c);
                // A connector without a record is missing just like one that is not connected.
                if (!rec || !rec->connected) missing << ExtPick::connectorName(c);
            }
            std::optional<QString> detail;
            if (!missing.isEmpty())
                detail = L("Connect to use it fully: {list}", {{"list", missing.join(QStringLiteral(", "))}});
            store->notify(L("Plugin on: type / in the chat for its commands"), detail, true);
        }
    }
    if (!self) co_return;
    // Removed before the rebuild, so the new switch no longer waits. Others still busy stay
    // pending, as cardFor reads the set. After a failure the switch shows whatever the record now
    // says.
    busy_.remove(id);
    rebuild();
}

}  // namespace tavlen
