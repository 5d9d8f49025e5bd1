/*
 * Shows the store's models as cards and writes a clicked card's id back to the store. Neither the
 * click nor the toggle redraws anything itself: each changes the store or the page, whose signal
 * leads to scheduleRebuild() and, on the next turn of the event loop, to rebuild(). That method
 * replaces the whole list and refills cards_, carrying the keyboard's place over from the old
 * cards. The toggle button outlives these rebuilds and just gets a new title.
 */
#include "connect/connect_model_step.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "connect/connect_page.h"
#include "connect/connect_tint.h"
#include "connect/model_families.h"
#include "connect/pick_card.h"
#include "connect/step_head.h"
#include "design/auto_grid.h"
#include "design/btn.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/keep_place.h"
#include "design/logos.h"
#include "design/t.h"
#include "design/take_place.h"
#include "design/text_block.h"
#include "service/translation.h"

namespace tavlen {

namespace {

// A family's heading in the all-models view: its logo and title, muted.
class FamilyHeader : public QWidget {
public:
    FamilyHeader(const QString& key, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, int(ConnectModelStep::kCaptionTop), 0, int(ConnectModelStep::kCaptionBelow));
        row->setSpacing(8);
        auto* logo = new ProviderLogo(ModelFamilies::logo(key), ConnectModelStep::kFamilyLogo, this);
        logo->setColor(T::muted());
        row->addWidget(logo, 0, Qt::AlignVCenter);
        auto* title = new TextBlock(ModelFamilies::title(key), Font::inter(ConnectModelStep::kCaption, QFont::Medium),
                                    T::muted, this);
        title->setSingleLine(true);
        row->addWidget(title, 1, Qt::AlignVCenter);
    }
};

}  // namespace

// The painter runs long after this call returns, so it captures copies of the name, price,
// provider and id instead of the reference m. The object name holds the model's id, which
// rebuild() reads back as the card's key.
PickCard* ConnectModelStep::modelCard(const ModelInfo& m, bool on, QWidget* parent) {
    const QString name = ModelFamilies::displayName(m);
    const auto price = ModelFamilies::price(m);
    const bool own = m.provider == QStringLiteral("own");
    const auto provider = m.provider;
    const QString id = m.shownId();
    auto paint = [name, price, own, provider, id](QPainter& p, const QRectF& r) {
        const QRectF tile(r.left(), r.center().y() - kTile / 2, kTile, kTile);
        p.setPen(Qt::NoPen);
        p.setBrush(tint(6));
        p.drawRoundedRect(tile, kTileRadius, kTileRadius);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(T::line(), 1));
        // A one-pixel pen straddles its path, so the outline is inset by half a pixel, and its
        // radius cut by as much, to stay within the filled tile.
        p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), kTileRadius - 0.5, kTileRadius - 0.5);
        Logos::paintProvider(p, QRectF(tile.center().x() - kLogo / 2, tile.center().y() - kLogo / 2, kLogo, kLogo),
                             provider, T::fg());
        // The price is placed first and the texts get what is left. In a rectangle 300 wide
        // starting at 0, a price 40 wide moves the right edge to 300 - 40 - 12 = 248; the texts
        // start at 36 + 12 = 48 and have 200 before they are elided. Without a price they have
        // 252.
        qreal right = r.right();
        if (price) {
            const QFont pf = own ? Font::inter(kPrice) : Font::mono(kPrice);
            const qreal w = QFontMetricsF(pf).horizontalAdvance(*price);
            p.setFont(pf);
            p.setPen(T::muted());
            DrawnText::line(p, QRectF(right - w, r.top(), w, r.height()), Qt::AlignRight | Qt::AlignVCenter, *price);
            right -= w + kGap;
        }
        const qreal x = tile.right() + kGap;
        QFont nf = Font::inter(kName, QFont::Medium);
        nf.setLetterSpacing(QFont::AbsoluteSpacing, kNameTracking);
        const QFont idf = Font::mono(kId);
        const QFontMetricsF nm(nf), im(idf);
        // Name and id are centred as one block with 2 pixels between the lines, so the y of both
        // follows from this total height.
        const qreal h = nm.height() + 2 + im.height();
        const qreal y = r.center().y() - h / 2;
        p.setFont(nf);
        p.setPen(T::fg());
        DrawnText::line(p, QRectF(x, y, right - x, nm.height()), Qt::AlignLeft | Qt::AlignVCenter, name,
                        TextFit::elide);
        p.setFont(idf);
        p.setPen(T::muted());
        DrawnText::line(p, QRectF(x, y + nm.height() + 2, right - x, im.height()), Qt::AlignLeft | Qt::AlignVCenter, id,
                        TextFit::elide);
    };
    // The drawn texts are not widgets, so the card is also handed the same name, id and price as
    // one string.
    QString spoken = name + ", " + id;
    if (price) spoken += ", " + *price;
    auto* card = new PickCard(on, kTile, paint, spoken, parent);
    card->setObjectName(m.id);
    return card;
}

ConnectModelStep::ConnectModelStep(ConnectPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(0, 0, 0, 0);
    col_->setSpacing(0);
    col_->addWidget(new StepHead(2, L("Choose a model"),
                                 L("The model goes into the setup below. You can change it later in the tool itself."),
                                 ConnectPage::name(page.tool()), this));
    auto* toggleRow = new QWidget(this);
    auto* tr = new QHBoxLayout(toggleRow);
    tr->setContentsMargins(0, int(kToggleTop), 0, 0);
    auto* toggle = new Btn(QString(), BtnKind::outline, toggleRow);
    // This only flips the page's flag; the page then emits stateChanged, and the handler below
    // sees the mismatch with builtAll_.
    toggle->setAction([this] { page_.setAllModels(!page_.allModels()); });
    tr->addWidget(toggle, 0, Qt::AlignLeft);
    tr->addStretch(1);
    toggle_ = toggle;
    col_->addWidget(toggleRow);
    // The first build runs directly, and needs col_ and toggle_ to be set by now.
    rebuild();

    Store& store = page.store();
    connect(&store, &Store::modelChanged, this, [this] { scheduleRebuild(); });
    connect(&store, &Store::modelsChanged, this, [this] { scheduleRebuild(); });
    // The page tells of its state as it shows this step too: only a change
    // of what the list shows builds it again, never one that would hand the
    // keyboard's place from the cards just made to their copies.
    connect(&page, &ConnectPage::stateChanged, this, [this] {
        // A change of shell emits stateChanged too, but leaves both flags equal and so costs no
        // rebuild.
        if (page_.allModels() != builtAll_) scheduleRebuild();
    });
}

QWidget* ConnectModelStep::toggle() const {
    return toggle_;
}

// A card's own click sets the model: the list is rebuilt after that click
// has returned, never under it.
void ConnectModelStep::scheduleRebuild() {
    // Several signals in one turn, such as a new model list and a new current model, end in a
    // single rebuild.
    if (pending_) return;
    pending_ = true;
    // With this as the context object, the call is dropped if the step is destroyed before the
    // timer fires.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so that a change signalled while it runs can schedule
        // another one.
        pending_ = false;
        rebuild();
    });
}

void ConnectModelStep::rebuild() {
    Store& store = page_.store();
    const QList<ModelInfo>& models = store.models();
    const QString current = store.model();
    builtAll_ = page_.allModels();
    // The cast holds because the constructor stores nothing but a Btn in toggle_.
    auto* toggle = static_cast<Btn*>(toggle_);
    toggle->setTitle(page_.allModels() ? L("Show fewer models")
                                       : L("All models") + QStringLiteral(" · ") + QString::number(models.size()));
    toggle->setAccessibleName(toggle->title());

    // A card chosen by keys keeps the keyboard in the list made anew.
    KeepPlace place(this);
    // Null on the first build. The old list stays in place while the new one is filled, and goes
    // at the very end.
    QPointer<QWidget> old = list_;
    // These pointers belong to cards of the old list, which is about to be deleted, so none may
    // remain here.
    cards_.clear();
    list_ = new QWidget(this);
    auto* col = new QVBoxLayout(list_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const auto families = ModelFamilies::group(models);
    const auto choose = [this](const QString& id) { page_.store().setModel(id); };
    if (!page_.allModels()) {
        auto* caption =
            new TextBlock(L("The best of each family"), Font::inter(kCaption, QFont::Medium), T::muted, list_);
        caption->setSingleLine(true);
        col->addSpacing(int(kCaptionTop));
        col->addWidget(caption);
        col->addSpacing(int(kCaptionBelow));
        auto* grid = new AutoGrid(4, kGrid, list_);
        for (const auto& [key, family] : families) {
            const auto rep = ModelFamilies::representative(family, current);
            // A family without a representative gets no card in the short view.
            if (!rep) continue;
            auto* card = modelCard(*rep, rep->id == current, grid);
            // The action outlives rep, so it takes its own copy of the id.
            const QString id = rep->id;
            card->setAction([choose, id] { choose(id); });
            grid->addWidget(card);
            cards_.append(card);
        }
        col->addWidget(grid);
    } else {
        QList<AutoGrid*> grids;
        for (const auto& [key, family] : families) {
            col->addWidget(new FamilyHeader(key, list_));
            auto* grid = new AutoGrid(4, kGrid, list_);
            grids.append(grid);
            for (const ModelInfo& m : family) {
                auto* card = modelCard(m, m.id == current, grid);
                // Here m refers into families, which is gone once rebuild() returns, hence the
                // copy for the action.
                const QString id = m.id;
                card->setAction([choose, id] { choose(id); });
                grid->addWidget(card);
                cards_.append(card);
            }
            col->addWidget(grid);
        }
        // The families' cards stand in one set of columns.
        AutoGrid::share(grids);
    }
    // Keys are model ids, so the new card of a model answers to the same key as its old one.
    for (PickCard* card : std::as_const(cards_)) KeepPlace::key(card, card->objectName());
    // On the first build there is no list to replace: index 1 puts the new one between the heading
    // at 0 and the toggle row.
    if (!takePlace(old, list_)) col_->insertWidget(1, list_);
    list_->show();
    // Comes after show() and before the old list is hidden, because Qt moves the focus elsewhere
    // when the widget that holds it is hidden.
    place.restore();
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

}  // namespace tavlen
