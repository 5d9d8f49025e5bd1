/*
 * Builds a page of pills and a search field over one content area that is torn down and filled
 * again as its state changes. A pill does not switch anything here: it asks the Store to navigate,
 * and the page follows the Store's subPageChanged signal. The extension store's changed signal
 * refreshes the counts, and rebuilds the content only if the loaded or failed state differs from
 * the one last built. The search text is kept on the page, so it outlives the grids it is handed
 * to. Sheets open through Show, at most one of each kind at a time.
 */
#include "extensions/extensions_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "design/a11y.h"
#include "design/drop_widgets.h"
#include "design/breakpoints.h"
#include "design/btn.h"
#include "design/fonts.h"
#include "design/page_scroll.h"
#include "design/pill.h"
#include "design/show.h"
#include "design/spinner_paint.h"
#include "design/t.h"
#include "design/text_block.h"
#include "extensions/connector_sheet.h"
#include "extensions/connectors_grid.h"
#include "extensions/create_skill_banner.h"
#include "extensions/ext_rules.h"
#include "extensions/ext_store.h"
#include "extensions/ext_flow_row.h"
#include "extensions/plugins_grid.h"
#include "extensions/search_field.h"
#include "extensions/skill_editor.h"
#include "extensions/skills_grid.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

namespace {

// `id` is the sub-page value that selects the tab; `key` is the text passed to translation for its
// label.
struct ExtTab {
    const char* id;
    const char* key;
};
// The order matters: the constructor makes the pills in it, and syncPills pairs pill i with entry
// i.
constexpr ExtTab kExtTabs[] = {{"", "Plugins"}, {"connectors", "Connectors"}, {"skills", "Skills"}};

// The page's load indicator: a regular-size spinner centred across the
// width, 64 above and below.
class PageSpinner : public QWidget {
public:
    static constexpr qreal kSide = 20;
    explicit PageSpinner(QWidget* parent = nullptr) : QWidget(parent), ticker_(this) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // 20 + 2 * 64 = 148 high.
        setFixedHeight(int(kSide + 2 * ExtensionsPage::kSpinnerPad));
        ticker_.setBusySign(true);
        // A frame as the leading spoke moves, of the disc alone.
        ticker_.setStep(SpinnerPaint::kStep);
        ticker_.onFrame([this](double) { update(SpinnerPaint::drawn(disc())); });
        ticker_.setEnabled(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        SpinnerPaint::paint(p, disc(), T::muted(), AnimClock::now());
    }
    // Used both for painting and for the area each frame updates, so the two must stay the same
    // rectangle; it is worked out from the current width and stays centred after a resize.
    QRectF disc() const { return QRectF((width() - kSide) / 2, ExtensionsPage::kSpinnerPad, kSide, kSide); }

private:
    FrameTicker ticker_;
};

// The pills' row: three pills side by side, 6 apart; it never wraps inside.
class TabPills : public QWidget {
public:
    explicit TabPills(QWidget* parent = nullptr) : QWidget(parent) {
        row_ = new QHBoxLayout(this);
        row_->setContentsMargins(0, 0, 0, 0);
        row_->setSpacing(int(ExtensionsPage::kPillGap));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        A11y::mark(this, QAccessible::PageTabList, QStringLiteral("Разделы"));
    }
    void add(QWidget* w) { row_->addWidget(w, 0, Qt::AlignVCenter); }

private:
    QHBoxLayout* row_;
};

// The header: the pills, then the search field on the same line when both
// fit, else on a line of its own; the field fills that line below 640.
class ExtHeader : public QWidget {
public:
    ExtHeader(QWidget* pills, SearchField* search, QWidget* parent = nullptr)
        : QWidget(parent), pills_(pills), search_(search) {
        pills->setParent(this);
        search->setParent(this);
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Fixed);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    bool hasHeightForWidth() const override { return true; }
    // Measures with the same code that places the children, without moving them, so the height and
    // the arrangement cannot disagree.
    int heightForWidth(int w) const override { return int(place(w, false)); }
    QSize sizeHint() const override { return QSize(800, heightForWidth(800)); }
    QSize minimumSizeHint() const override { return QSize(0, width() > 0 ? heightForWidth(width()) : 36); }

protected:
    void resizeEvent(QResizeEvent*) override {
        place(width(), true);
        // The height depends on the width, since a narrower header may need a second line. The
        // minimum is raised or lowered to match, and set only when it differs.
        const int h = heightForWidth(width());
        if (minimumHeight() != h) setMinimumHeight(h);
    }
    // A LayoutRequest comes when a child's size hint changes, for instance as a pill gains a
    // count. The children are not in a layout, so they are placed again by hand, and
    // updateGeometry has the parent ask for the new height.
    bool event(QEvent* e) override {
        if (e->type() == Breakpoints::changeEvent() || e->type() == QEvent::LayoutRequest) {
            place(width(), true);
            updateGeometry();
        }
        return QWidget::event(e);
    }

private:
    // Works out the arrangement for width `w` and returns the full height, with the gap below; the
    // children move only if `apply` is set. With pills 30 high and a field of 36, one line gives
    // 36 + 16 = 52, and two lines give 30 + 8 + 36 + 16 = 90.
    qreal place(qreal w, bool apply) const {
        const QSize ps = pills_->sizeHint();
        const bool wide = search_->wide();
        // When not wide the field wants all of `w`, so pills plus gap plus field exceed it and the
        // header stacks in two lines.
        const qreal sw = wide ? SearchField::kWide : w;
        const qreal sh = SearchField::kHeight;
        const bool beside = ps.width() + ExtensionsPage::kHeaderGap + sw <= w;
        const qreal lineH = qMax<qreal>(ps.height(), sh);
        if (apply) {
            pills_->setGeometry(0, int((beside ? lineH - ps.height() : 0) / 2), ps.width(), ps.height());
            if (beside)
                search_->setGeometry(int(ps.width() + ExtensionsPage::kHeaderGap), int((lineH - sh) / 2), int(sw),
                                     int(sh));
            else
                search_->setGeometry(0, int(ps.height() + ExtensionsPage::kHeaderGap), int(qMin(sw, w)), int(sh));
        }
        const qreal h = beside ? lineH : ps.height() + ExtensionsPage::kHeaderGap + sh;
        return h + ExtensionsPage::kHeaderBelow;
    }
    QWidget* pills_;
    SearchField* search_;
};

}  // namespace

// The extension store is a child of the page and goes with it. Signals are connected and the
// content is built before load() starts, so the load's changes find a complete page.
ExtensionsPage::ExtensionsPage(Store& store, QWidget* parent)
    : QWidget(parent), store_(store), ext_(new ExtStore(store.extensions(), this)), tab_(store.subPage()) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new PageScroll(this);
    outer->addWidget(scroll_);

    auto* pills = new TabPills;
    for (const ExtTab& t : kExtTabs) {
        const QString id = QString::fromLatin1(t.id);
        Store* s = &store_;
        auto* pill = new Pill(L(QString::fromLatin1(t.key)), std::nullopt, false, std::nullopt, std::nullopt, false,
                              [s, id] { s->go(Page::extensions, id); });
        pill->setAccessibleName(L(QString::fromLatin1(t.key)));
        pill->setAccessibleRole(QAccessible::PageTab);
        pills_ << pill;
        pills->add(pill);
    }
    search_ = new SearchField;
    search_->onChange([this](const QString& t) {
        // Kept for grids built later; of the three pointers, only the one for the section on show
        // is set.
        q_ = t;
        if (plugins_) plugins_->setQuery(q_);
        if (connectors_) connectors_->setQuery(q_);
        if (skills_) skills_->setQuery(q_);
    });
    scroll_->addWidget(new ExtHeader(pills, search_));

    content_ = new QWidget;
    auto* cl = new QVBoxLayout(content_);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    scroll_->addWidget(content_);

    connect(&store_, &Store::subPageChanged, this, [this] {
        // Skips a change meant for another page, and one that leaves the tab as it is, so the
        // section is not rebuilt for nothing.
        if (store_.page() != Page::extensions || tab_ == store_.subPage()) return;
        tab_ = store_.subPage();
        syncPills();
        rebuildContent();
    });
    connect(ext_, &ExtStore::changed, this, [this] {
        syncPills();
        // Other changes of the records do not rebuild the section: PluginsGrid, for one, listens
        // to the store itself.
        if (ext_->loaded() != wasLoaded_ || ext_->failed() != wasFailed_) rebuildContent();
    });
    syncPills();
    rebuildContent();
    load();
}

ExtensionsPage::~ExtensionsPage() = default;

// Starts a load and returns to the caller at its first suspension. No result is passed on: the
// page learns of it from the store's changed signal. Also run by the retry button.
QCoro::Task<void> ExtensionsPage::load() {
    QPointer<ExtStore> ext(ext_);
    co_await ext_->load();
    Q_UNUSED(ext);
}

bool ExtensionsPage::spinning() const {
    // isVisible is false too while the page itself is hidden, even if the spinner exists.
    return spinner_ && spinner_->isVisible();
}

// Connectors are counted by connection, not by how many there are. Any other tab id gives the
// plugin count, in line with what rebuildContent shows for it.
int ExtensionsPage::count(const QString& tab) const {
    if (tab == QLatin1String("connectors")) return ExtPick::connectedCount(ext_->items());
    if (tab == QLatin1String("skills")) return ExtPick::skillCount(ext_->items());
    return ExtPick::pluginCount(ext_->items());
}

void ExtensionsPage::syncPills() {
    for (int i = 0; i < pills_.size(); ++i) {
        const QString id = QString::fromLatin1(kExtTabs[i].id);
        const int n = count(id);
        // A count of zero is passed as no count at all.
        pills_[i]->setCount(n > 0 ? std::optional<int>(n) : std::nullopt);
        // Any other sub-page shows the plugins, but only "" lights their pill.
        pills_[i]->setActive(tab_ == id);
    }
}

// Shows exactly one state: the spinner until loaded, then the failure notice, else the section of
// the tab. The loaded test comes first, so a failure shows only once the store also reports itself
// loaded.
void ExtensionsPage::rebuildContent() {
    // Noted before building, as the changed handler compares against what is on show.
    wasLoaded_ = ext_->loaded();
    wasFailed_ = ext_->failed();
    auto* layout = static_cast<QVBoxLayout*>(content_->layout());
    dropWidgets(layout);
    // The accessors hand these pointers out, so each is cleared along with the widgets dropped
    // above; only those of the state built below are set again.
    spinner_ = failure_ = nullptr;
    retry_ = nullptr;
    banner_ = nullptr;
    plugins_ = nullptr;
    connectors_ = nullptr;
    skills_ = nullptr;
    if (!ext_->loaded()) {
        spinner_ = new PageSpinner;
        layout->addWidget(spinner_);
        return;
    }
    if (ext_->failed()) {
        // Nothing came from the service: the catalog all off would be a guess.
        failure_ = new QWidget;
        auto* col = new QVBoxLayout(failure_);
        col->setContentsMargins(0, int(kSpinnerPad), 0, int(kSpinnerPad));
        col->setSpacing(12);
        auto* text = new TextBlock(L("Could not load extensions"), Font::inter(14), T::muted);
        text->setAlignment(Qt::AlignHCenter);
        col->addWidget(text);
        retry_ = new Btn(L("Try again"), BtnKind::outline);
        retry_->setAction([this] { load(); });
        col->addWidget(retry_, 0, Qt::AlignHCenter);
        layout->addWidget(failure_);
        return;
    }
    auto create = [this] { openSkillEditor(QStringLiteral("+skill")); };
    if (tab_ == QLatin1String("connectors")) {
        connectors_ = new ConnectorsGrid(*ext_, [this](const QString& id) { openConnectorSheet(id); });
        connectors_->setQuery(q_);
        layout->addWidget(connectors_);
        return;
    }
    // Stands above the skills and the plugins alike; the connectors have returned already.
    banner_ = new CreateSkillBanner(create);
    layout->addWidget(banner_);
    if (tab_ == QLatin1String("skills")) {
        skills_ = new SkillsGrid(store_, *ext_, [this](const QString& id) { openSkillEditor(id); });
        skills_->setQuery(q_);
        layout->addWidget(skills_);
    } else {
        // The fallback for "" and for any unknown sub-page.
        plugins_ = new PluginsGrid(store_, *ext_);
        plugins_->setQuery(q_);
        layout->addWidget(plugins_);
    }
}

// Does nothing without a Show to open in, or while a connector sheet is already open: a second id
// is dropped, not queued. conn_ is both that guard and what openConnector() reports.
void ExtensionsPage::openConnectorSheet(const QString& id) {
    Show* show = Show::of(this);
    if (!show || conn_) return;
    conn_ = id;
    // The closing callback may run after the page is gone, so it goes through a guarded pointer.
    QPointer<ExtensionsPage> self(this);
    Store* store = &store_;
    ExtStore* ext = ext_;
    show->sheet(
        [store, ext, id](QWidget* parent) -> QWidget* {
            auto* sheet = new ConnectorSheet(*store, *ext, id, {}, parent);
            sheet->closeWith(ext);
            return sheet;
        },
        QSize(SheetFrame::kMinWidth, SheetFrame::kMinHeight), QSize(SheetFrame::kIdealWidth, 0),
        [self] {
            // Frees the guard; without this no connector sheet could open again on this page.
            if (self) self->conn_.reset();
        });
}

// Works as openConnectorSheet does, with skill_ as its own guard, so an open connector sheet does
// not block the editor. The banner comes here with "+skill", a card of the skills grid with its
// own id.
void ExtensionsPage::openSkillEditor(const QString& id) {
    Show* show = Show::of(this);
    if (!show || skill_) return;
    skill_ = id;
    QPointer<ExtensionsPage> self(this);
    Store* store = &store_;
    ExtStore* ext = ext_;
    show->sheet(
        [store, ext, id](QWidget* parent) -> QWidget* {
            auto* editor = new SkillEditor(*store, *ext, id, {}, parent);
            editor->closeWith(ext);
            return editor;
        },
        QSize(SheetFrame::kMinWidth, SheetFrame::kMinHeight), QSize(SheetFrame::kIdealWidth, 0),
        [self] {
            if (self) self->skill_.reset();
        });
}

}  // namespace tavlen
