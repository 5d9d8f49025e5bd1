/*
 * Shows catalog and own skills as cards and rebuilds the whole grid whenever the store or the
 * query changes. A switch does not update its card directly: toggle() sends the wanted state to
 * the store, and the store's changed signal brings the rebuild that draws it. The viewer sheet
 * listens to the same signal. Cards are therefore short-lived, and handlers capture ids and
 * values, not cards.
 */
#include "extensions/skills_grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "design/fonts.h"
#include "design/keep_place.h"
#include "design/plain_label.h"
#include "design/show.h"
#include "design/t.h"
#include "design/t_switch.h"
#include "design/take_place.h"
#include "design/text_block.h"
#include "engine/failure_reason.h"
#include "extensions/card_head.h"
#include "extensions/card_shell.h"
#include "extensions/ext_grid.h"
#include "extensions/ext_rules.h"
#include "extensions/ext_store.h"
#include "extensions/ext_tile.h"
#include "extensions/sheet_frame.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

namespace {

// The skill's instructions as they are written, on the code background.
class SkillBodyBox : public QWidget {
public:
    explicit SkillBodyBox(const QString& body, QWidget* parent = nullptr) : QWidget(parent) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(int(SkillsGrid::kBodyPadX), int(SkillsGrid::kBodyPadY), int(SkillsGrid::kBodyPadX),
                                int(SkillsGrid::kBodyPadY));
        label_ = new PlainLabel(body, Font::mono(SkillsGrid::kBodyFont), T::fg, true);
        label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        col->addWidget(label_);
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    QLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath r;
        r.addRoundedRect(QRectF(rect()), SkillsGrid::kBodyRadius, SkillsGrid::kBodyRadius);
        p.fillPath(r, T::codeBg());
    }

private:
    PlainLabel* label_;
};

// The read-only viewer of a catalog skill: its instructions and its switch,
// which follows the store while the viewer is open.
class SkillViewer : public SheetFrame {
public:
    SkillViewer(const Cabinet::Skill& s, SkillsGrid* grid, ExtStore& ext, std::function<void()> close, QWidget* parent)
        : SheetFrame(s.name, s.desc, nullptr, std::move(close), parent), id_(s.id), grid_(grid) {
        content()->addWidget(new SkillBodyBox(s.body));
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        auto* label = new TextBlock(L("Tavlen AI uses this skill when the task fits"), Font::inter(13.5), T::fg);
        row->addWidget(label, 1);
        switch_ = new TSwitch(grid->isOn(s.id));
        switch_->setAccessibleName(s.name);
        // The action only asks for the opposite state; the switch is set from the store in the
        // changed handler below.
        switch_->setAction([this] {
            if (grid_) grid_->toggle(id_, !switch_->isOn());
        });
        row->addWidget(switch_, 0, Qt::AlignVCenter);
        content()->addLayout(row);
        connect(&ext, &ExtStore::changed, this, [this] {
            if (grid_) switch_->setOn(grid_->isOn(id_));
        });
    }

private:
    QString id_;
    QPointer<SkillsGrid> grid_;
    TSwitch* switch_;
};

}  // namespace

SkillsGrid::SkillsGrid(Store& store, ExtStore& ext, std::function<void(const QString&)> edit, QWidget* parent)
    : QWidget(parent), store_(store), ext_(ext), edit_(std::move(edit)) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    connect(&ext_, &ExtStore::changed, this, &SkillsGrid::rebuild);
    rebuild();
}

void SkillsGrid::setQuery(const QString& q) {
    // An unchanged query must not throw away the cards and build them again.
    if (q == q_) return;
    q_ = q;
    rebuild();
}

// A skill without a record in the store counts as off.
bool SkillsGrid::isOn(const QString& id) const {
    const auto rec = ext_.item(id);
    return rec && rec->enabled;
}

void SkillsGrid::rebuild() {
    // Created while the old cards still exist and restored once the new ones are in place, so this
    // order has to stay.
    KeepPlace place(this);
    // These maps point into the old grid, which is deleted at the end; clearing them keeps lookups
    // from returning its cards.
    cards_.clear();
    switches_.clear();
    order_.clear();
    QPointer<ExtGrid> old = grid_;
    grid_ = new ExtGrid(this);
    auto add = [this](const QString& id, CardShell* card, TSwitch* sw) {
        // Keys built from the skill's id come out the same in every rebuild, unlike the widgets'
        // addresses. The prefixes keep a card and its switch apart.
        KeepPlace::key(card, QStringLiteral("card:") + id);
        KeepPlace::key(sw, QStringLiteral("switch:") + id);
        cards_.insert(id, card);
        switches_.insert(id, sw);
        order_ << id;
        grid_->addWidget(card);
    };
    for (const Cabinet::Skill& s : Cabinet::shared().skills) {
        if (!matches(q_, {s.name, s.desc})) continue;
        const bool on = isOn(s.id);
        const QString id = s.id;
        auto* card = new CardShell(on, [this, id] { openViewer(id); });
        card->setAccessibleName(s.name);
        auto* sw = new TSwitch(on);
        sw->setAccessibleName(s.name);
        // The state is captured when the card is built: a card drawn as on asks for off. The
        // rebuild on each store change renews it.
        sw->setAction([this, id, on] { toggle(id, !on); });
        card->column()->addWidget(
            new CardHead(new ExtTile(s.icon, std::nullopt, on, CardHead::kTile), s.name, s.desc, sw));
        card->column()->addStretch(1);
        add(s.id, card, sw);
    }
    for (const ExtItem& it : ExtPick::ownSkills(ext_.items(), q_)) {
        const QString id = it.id;
        const QString name = it.data["name"].str(QString());
        const QString given = it.data["description"].str(QString());
        // An empty description falls back to a general label, so the card still says what it is.
        const QString desc = given.isEmpty() ? L("Your skill") : given;
        auto* card = new CardShell(it.enabled, [this, id] {
            if (edit_) edit_(id);
        });
        card->setAccessibleName(name.isEmpty() ? L("Your skill") : name);
        auto* sw = new TSwitch(it.enabled);
        sw->setAccessibleName(name.isEmpty() ? L("Your skill") : name);
        // Copied because the loop variable is gone by the time the switch is used.
        const bool on = it.enabled;
        sw->setAction([this, id, on] { toggle(id, !on); });
        auto* head = new CardHead(new ExtTile(QStringLiteral("Sparkle"), std::nullopt, it.enabled, CardHead::kTile),
                                  name, desc, sw);
        head->setDescTwoLines();
        card->column()->addWidget(head);
        card->column()->addStretch(1);
        add(it.id, card, sw);
    }
    // The new grid is appended to the layout only when takePlace() did not put it there.
    if (!takePlace(old, grid_)) layout()->addWidget(grid_);
    // A child created under a visible parent stays hidden until it is shown.
    grid_->show();
    place.restore();
    if (old) {
        old->hide();
        // Deletion waits for the event loop because the rebuild may have been set off by a switch
        // inside the old grid, whose handler is still running.
        old->deleteLater();
    }
}

void SkillsGrid::openViewer(const QString& id) {
    const Cabinet::Skill* skill = nullptr;
    for (const Cabinet::Skill& s : Cabinet::shared().skills)
        if (s.id == id) skill = &s;
    Show* show = Show::of(this);
    // Without a matching catalog skill or a Show around the grid nothing opens, and view_ is left
    // as it was.
    if (!skill || !show) return;
    view_ = id;
    QPointer<SkillsGrid> self(this);
    ExtStore* ext = &ext_;
    // The builder keeps its own copy of the skill, so it does not rely on a pointer into the
    // catalog's list.
    const Cabinet::Skill s = *skill;
    show->sheet(
        [self, ext, s](QWidget* parent) -> QWidget* {
            // The empty close action makes dismiss() go through the window's Show. The viewer
            // listens to the extension store, so it also closes when that store is destroyed.
            auto* viewer = new SkillViewer(s, self.data(), *ext, {}, parent);
            viewer->closeWith(ext);
            return viewer;
        },
        QSize(SheetFrame::kMinWidth, SheetFrame::kMinHeight), QSize(SheetFrame::kIdealWidth, 0),
        [self] {
            // The grid may be gone before its sheet closes, hence the guarded pointer.
            if (self) self->view_.reset();
        });
}

void SkillsGrid::toggle(const QString& id, bool on) {
    // The returned task is dropped and the coroutine carries on by itself, so run() has to handle
    // its own failures.
    run(id, on);
}

// The id is a copy because a rebuild can delete the card whose handler passed it. After the wait
// only locals are used, as the grid itself may be gone.
QCoro::Task<void> SkillsGrid::run(QString id, bool on) {
    QPointer<Store> store(&store_);
    try {
        co_await ext_.setEnabled(id, QStringLiteral("skill"), on);
    } catch (...) {
        // As a plugin's switch: the title says which switch failed and the
        // reason beside it gives the service's words, or its status with the
        // advice to try later where another try can work, said once.
        const std::exception_ptr failure = std::current_exception();
        if (store)
            store->notify(on ? L("The skill was not turned on") : L("The skill was not turned off"),
                          failureReason(failure), false);
    }
}

}  // namespace tavlen
