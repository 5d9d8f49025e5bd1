#include "settings/keys_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/show_in_place.h"
#include "design/a11y.h"
#include "design/btn.h"
#include "design/card_section.h"
#include "design/fonts.h"
#include "design/hairline.h"
#include "design/keep_place.h"
#include "design/show.h"
#include "design/spinner.h"
#include "design/t.h"
#include "design/t_field.h"
#include "design/text_block.h"
#include "service/fmt.h"
#include "service/translation.h"
#include "design/height_follower.h"
#include "settings/load_failure.h"
#include "settings/new_key_sheet.h"
#include "settings/path_id.h"
#include "settings/rows.h"
#include "design/flow_layout.h"
#include "state/keys_record.h"
#include "state/store.h"

namespace tavlen {

KeysCard::KeysCard(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* section =
        new CardSection(L("Keys"),
                        // clang-format off
                                    L("Chats and memory belong to the account. Requests are paid from the selected key. If a key leaked, re-issue it: the old one stops working at once, the balance stays."),
                        // clang-format on
                        false, true);
    outer->addWidget(section);
    spinner_ = new Spinner;
    section->addWidget(spinner_);
    empty_ = new TextBlock(L("No keys linked yet."), Font::inter(kFont), T::muted);
    HeightFollower::follow(empty_);
    section->addWidget(empty_);
    failure_ = new LoadFailure(L("Could not load the keys"), [this] {
        if (!store_.keys().loading()) reload();
    });
    section->addWidget(failure_);
    rows_ = new Rows;
    section->addWidget(rows_);

    auto* form = new QWidget;
    auto* wrap = new FlowLayout(form, 8, Qt::AlignLeft, FlowLayout::Wide::fit);
    wrap->setContentsMargins(0, int(kFormAbove), 0, 0);
    field_ = new TField(QString::fromUtf8("tv_live_…"), form);
    field_->setMono(true);
    field_->setAccessibleName(L("Link key"));
    field_->setMaximumWidth(int(kFieldMaxWidth));
    field_->setMinimumWidth(std::min(int(kFieldMaxWidth), 200));
    field_->onChange([this](const QString& t) {
        key_ = t;
        syncButtons();
    });
    field_->onSubmit([this] { link(); });
    wrap->addWidget(field_);
    link_ = new Btn(L("Link key"), BtnKind::outline, form);
    link_->setAction([this] { link(); });
    wrap->addWidget(link_);
    HeightFollower::follow(form);
    section->addWidget(form);

    connect(&store_.keys(), &KeysRecord::changed, this, &KeysCard::sync);
    connect(&store_.keys(), &KeysRecord::linked, this, [this] {
        key_.clear();
        field_->setText(QString());
        syncButtons();
    });
    connect(&store_.keys(), &KeysRecord::reissued, this, &KeysCard::showFresh);
    connect(&store_, &Store::accountChanged, this, [this] {
        showInPlace(this, present());
        if (present() && !loadedOnce_) reload();
    });
    showInPlace(this, present());
    sync();
    if (present()) reload();
}

bool KeysCard::present() const {
    const auto& account = store_.account();
    return account && account->profile;
}

QString KeysCard::trimmedKey(const QString& text) {
    int a = 0, b = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (a < b && blank(text[a])) ++a;
    while (b > a && blank(text[b - 1])) --b;
    return text.mid(a, b - a);
}

const std::optional<QList<J>>& KeysCard::keys() const {
    return store_.keys().keys();
}

bool KeysCard::busy() const {
    return store_.keys().busy();
}

bool KeysCard::failed() const {
    return store_.keys().failed();
}

const std::optional<QString>& KeysCard::fresh() const {
    return store_.keys().fresh();
}

void KeysCard::reload() {
    loadedOnce_ = true;
    failure_->setBusy(true);
    store_.keys().load();
}

void KeysCard::sync() {
    const KeysRecord& record = store_.keys();
    const std::optional<QList<J>>& keys = record.keys();
    const bool failed = record.failed();
    if (!record.loading()) failure_->setBusy(false);
    spinner_->setVisible(!keys && !failed);
    failure_->setVisible(failed);
    empty_->setVisible(keys && keys->isEmpty() && !failed);
    // Made again only from a new list: a change of the action under way
    // leaves the rows, and the control the keyboard is on, as they are.
    if (rowsFrom_ != record.listVersion()) {
        rowsFrom_ = record.listVersion();
        // A key unlinked by keys leaves the focus on the next key's Unlink;
        // the last one gone, on the field that links one.
        rows_->refill(
            [&] {
                rowViews_.clear();
                if (!keys) return;
                for (int i = 0; i < keys->size(); ++i) {
                    if (i > 0) rows_->addWidget(new Hairline);
                    const RowView v = row(keys->at(i));
                    rowViews_ << v;
                    rows_->addWidget(v.row);
                }
                syncButtons();
            },
            field_);
    }
    // A place carried over the window's rebuild after a key action waits for
    // this list: a load that failed or left no key hands it to what the card
    // offers instead, so the wait does not read on.
    if (failed || (keys && keys->isEmpty()))
        KeepPlace::takeUp(this, failed ? static_cast<QWidget*>(failure_->retryButton()) : field_);
    syncButtons();
}

void KeysCard::syncButtons() {
    // Waiting, not disabled, while an action runs: the button pressed keeps
    // the focus. Link is disabled only while there is nothing to link.
    const bool busy = store_.keys().busy();
    for (const RowView& v : rowViews_)
        for (Btn* b : {v.use, v.reissue, v.unlink})
            if (b) b->setPending(busy);
    link_->setDisabled(trimmedKey(key_).isEmpty());
    link_->setPending(busy);
}

KeysCard::RowView KeysCard::row(const J& k) {
    RowView v;
    v.row = new QWidget;
    auto* wrap = new FlowLayout(v.row, kRowGap, Qt::AlignLeft, FlowLayout::Wide::fit);
    wrap->setContentsMargins(0, int(kRowPadY), 0, int(kRowPadY));
    auto* texts = new QWidget(v.row);
    texts->setMinimumHeight(int(kTextsMinHeight));
    auto* tl = new QHBoxLayout(texts);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(int(kRowGap));
    const QString prefix = k["key_prefix"].str().value_or(QString());
    auto* prefixText = new TextBlock(prefix, Font::mono(kFont - 0.5), T::fg, texts);
    prefixText->setSingleLine(true);
    tl->addWidget(prefixText, 0, Qt::AlignVCenter);
    const bool usable = k["usable"].boolean();
    v.balance = new TextBlock(usable ? Fmt::tok(k["balance"].num().value_or(0)) : L("inactive"), Font::inter(kFont),
                              T::muted, texts);
    v.balance->setSingleLine(true);
    tl->addWidget(v.balance, 0, Qt::AlignVCenter);
    wrap->addWidget(texts);

    auto* controls = new QWidget(v.row);
    auto* cl = new QHBoxLayout(controls);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(int(kControlGap));
    // The id the row's actions address, read once; without a valid one the
    // row offers no action at all.
    const std::optional<qint64> userId = PathId::whole(k["user_id"]);
    if (k["selected"].boolean()) {
        auto* box = new QWidget(controls);
        box->setFixedHeight(32);
        auto* bl = new QHBoxLayout(box);
        bl->setContentsMargins(int(kInUsePadX), 0, int(kInUsePadX), 0);
        v.inUse = new TextBlock(L("In use"), Font::inter(13), T::muted, box);
        v.inUse->setSingleLine(true);
        bl->addWidget(v.inUse, 0, Qt::AlignVCenter);
        cl->addWidget(box);
    } else if (usable && userId) {
        v.use = new Btn(L("Use"), BtnKind::outline, controls);
        v.use->setSmall(true);
        v.use->setAccessibleName(A11y::inRow(L("Use"), prefix));
        const qint64 id = *userId;
        KeepPlace::key(v.use, QString::number(id), QStringLiteral("use"));
        v.use->setAction([this, id] { store_.keys().select(id); });
        cl->addWidget(v.use);
    }
    if (userId) {
        const qint64 id = *userId;
        v.reissue = new Btn(L("Re-issue"), BtnKind::ghost, controls);
        v.reissue->setSmall(true);
        v.reissue->setAccessibleName(A11y::inRow(L("Re-issue"), prefix));
        KeepPlace::key(v.reissue, QString::number(id), QStringLiteral("reissue"));
        QPointer<Store> store(&store_);
        v.reissue->setAction([this, store, id, prefix] {
            store_.confirm(
                // clang-format off
                L("Re-issue this key? The current key {key} stops working immediately; the balance and history move to the new key.",
                  // clang-format on
                  {{"key", prefix}}),
                std::nullopt, L("Re-issue"), true, [store, id] {
                    if (store) store->keys().reissue(id);
                });
        });
        cl->addWidget(v.reissue);
        v.unlink = new Btn(L("Unlink"), BtnKind::ghost, controls);
        v.unlink->setSmall(true);
        v.unlink->setAccessibleName(A11y::inRow(L("Unlink"), prefix));
        KeepPlace::key(v.unlink, QString::number(id), QStringLiteral("unlink"));
        v.unlink->setAction([this, store, id] {
            // clang-format off
            store_.confirm(L("Unlink this key from the account? The key and its balance stay; chats stay in the account."),
                // clang-format on
                std::nullopt, L("Unlink"), true, [store, id] {
                    if (store) store->keys().unlink(id);
                });
        });
        cl->addWidget(v.unlink);
    }
    wrap->addWidget(controls);
    HeightFollower::follow(v.row);
    return v;
}

void KeysCard::link() {
    const QString text = trimmedKey(key_);
    if (text.isEmpty() || busy()) return;
    store_.keys().link(text);
}

void KeysCard::showFresh() {
    Store& store = store_;
    Show* show = Show::of(this);
    if (!fresh()) return;
    // Nowhere to show it: the window follows the new key at once.
    if (!show) return store.keys().putAway();
    const QString value = *fresh();
    const int ideal = std::max(1, std::min(NewKeySheet::kMaxWidth, window()->width() - 48));
    QPointer<Store> kept(&store);
    // The key is shown once: only Done closes the sheet, never a stray
    // click beside it or Escape.
    show->keptSheet(
        [kept, value](QWidget* parent) -> QWidget* {
            auto* sheet = new NewKeySheet(*kept, value, {}, parent);
            sheet->doneButton()->setAction([sheet] {
                if (Show* s = Show::of(sheet)) s->closeSheet(sheet);
            });
            return sheet;
        },
        // As wide as the design asks where the window allows it; the sheet
        // is measured at this width.
        QSize(std::min(NewKeySheet::kMinWidth, ideal), 0), QSize(ideal, 0),
        // The store restarts only once the key is put away: a restart
        // rebuilds the window, and with it would go the one sight of the key.
        [kept] {
            if (kept) kept->keys().putAway();
        });
}

}  // namespace tavlen
