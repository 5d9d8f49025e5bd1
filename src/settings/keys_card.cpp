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
#include "engine/chat_session.h"
#include "engine/failure_text.h"
#include "service/api.h"
#include "service/fmt.h"
#include "service/translation.h"
#include "design/height_follower.h"
#include "settings/load_failure.h"
#include "settings/new_key_sheet.h"
#include "settings/path_id.h"
#include "settings/rows.h"
#include "design/flow_layout.h"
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
        if (!loading_) reload();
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

QCoro::Task<void> KeysCard::reload() {
    QPointer<KeysCard> self(this);
    const quint64 generation = ++generation_;
    loading_ = true;
    loadedOnce_ = true;
    failure_->setBusy(true);
    std::optional<QList<J>> items;
    try {
        const API::Raw raw =
            co_await API::shared().load(QString::fromUtf8("/api/account/keys"));
        items = raw.json["items"].array();
    } catch (...) {
    }
    if (!self || generation != self->generation_) co_return;
    self->loading_ = false;
    self->failure_->setBusy(false);
    // A failed load says so and offers a retry; the list it had stays.
    self->failed_ = !items;
    if (items) self->keys_ = std::move(items);
    self->sync();
}

void KeysCard::sync() {
    spinner_->setVisible(!keys_ && !failed_);
    failure_->setVisible(failed_);
    empty_->setVisible(keys_ && keys_->isEmpty() && !failed_);
    // A key unlinked by keys leaves the focus on the next key's Unlink; the
    // last one gone, on the field that links one.
    rows_->refill(
        [&] {
            rowViews_.clear();
            if (!keys_) return;
            for (int i = 0; i < keys_->size(); ++i) {
                if (i > 0) rows_->addWidget(new Hairline);
                const RowView v = row(keys_->at(i));
                rowViews_ << v;
                rows_->addWidget(v.row);
            }
            syncButtons();
        },
        field_);
    // A place carried over the window's rebuild after a key action waits for
    // this list: a load that failed or left no key hands it to what the card
    // offers instead, so the wait does not read on.
    if (failed_ || (keys_ && keys_->isEmpty())) KeepPlace::takeUp(this, failed_ ? static_cast<QWidget*>(failure_->retryButton()) : field_);
    syncButtons();
}

void KeysCard::syncButtons() {
    // Waiting, not disabled, while an action runs: the button pressed keeps
    // the focus. Link is disabled only while there is nothing to link.
    for (const RowView& v : rowViews_)
        for (Btn* b : {v.use, v.reissue, v.unlink})
            if (b) b->setPending(busy_);
    link_->setDisabled(trimmedKey(key_).isEmpty());
    link_->setPending(busy_);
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
        v.use->setAction([this, id] {
            const QJsonObject body{{"user_id", id}};
            QPointer<Store> store(&store_);
            act(
                [body, store]() -> QCoro::Task<void> {
                    // The chats' saves go out under the key they were made
                    // under, before the service answers with another.
                    if (store) {
                        QCoro::Task<void> saves = store->settleSaves(Store::Leaving::switchKey);
                        co_await std::move(saves);
                    }
                    co_await API::shared().write(QString::fromUtf8("/api/account/keys/select"), "POST", body);
                },
                QString::fromUtf8("Key switched"));
        });
        cl->addWidget(v.use);
    }
    if (userId) {
        const QString seg = API::segment(QString::number(*userId));
        v.reissue = new Btn(L("Re-issue"), BtnKind::ghost, controls);
        v.reissue->setSmall(true);
        v.reissue->setAccessibleName(A11y::inRow(L("Re-issue"), prefix));
        KeepPlace::key(v.reissue, QString::number(*userId), QStringLiteral("reissue"));
        QPointer<KeysCard> self(this);
        v.reissue->setAction([this, self, seg, prefix] {
            store_.confirm(
                // clang-format off
                L("Re-issue this key? The current key {key} stops working immediately; the balance and history move to the new key.",
                  // clang-format on
                  {{"key", prefix}}),
                std::nullopt, L("Re-issue"), true, [self, seg] {
                    if (!self) return;
                    self->act(
                        [self, seg]() -> QCoro::Task<void> {
                            const API::Raw raw = co_await API::shared().write(
                                QString::fromUtf8("/api/account/keys/") + seg + QString::fromUtf8("/reissue"), "POST",
                                std::nullopt, API::Expect::object);
                            if (!self) co_return;
                            self->fresh_ = raw.json["api_key"].str().value_or(QString());
                            self->showFresh();
                        },
                        QString(), false);
                });
        });
        cl->addWidget(v.reissue);
        v.unlink = new Btn(L("Unlink"), BtnKind::ghost, controls);
        v.unlink->setSmall(true);
        v.unlink->setAccessibleName(A11y::inRow(L("Unlink"), prefix));
        KeepPlace::key(v.unlink, QString::number(*userId), QStringLiteral("unlink"));
        v.unlink->setAction([this, self, seg] {
            // clang-format off
            store_.confirm(L("Unlink this key from the account? The key and its balance stay; chats stay in the account."),
                // clang-format on
                std::nullopt, L("Unlink"), true, [self, seg] {
                    if (!self) return;
                    self->act(
                        [seg]() -> QCoro::Task<void> {
                            co_await API::shared().write(QString::fromUtf8("/api/account/keys/") + seg, "DELETE",
                                                         std::nullopt);
                        },
                        QString::fromUtf8("Key unlinked"));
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
    if (text.isEmpty() || busy_) return;
    QPointer<KeysCard> self(this);
    const QJsonObject body{{"key", text}};
    act(
        [self, body]() -> QCoro::Task<void> {
            co_await API::shared().write(QString::fromUtf8("/api/account/keys"), "POST", body);
            if (!self) co_return;
            self->key_.clear();
            self->field_->setText(QString());
            self->syncButtons();
        },
        QString::fromUtf8("Key linked"));
}

void KeysCard::act(std::function<QCoro::Task<void>()> work, QString ok, bool restart) {
    // A second tap while an action runs starts nothing.
    if (busy_) return;
    busy_ = true;
    syncButtons();
    runAct(std::move(work), std::move(ok), restart);
}

QCoro::Task<void> KeysCard::restartStore(QPointer<KeysCard> self, QPointer<Store> store) {
    // The restart rebuilds the window, this card included.
    if (!store) co_return;
    co_await store->start();
    if (self) co_await self->reload();
}

QCoro::Task<void> KeysCard::runAct(std::function<QCoro::Task<void>()> work, QString ok, bool restart) {
    QPointer<KeysCard> self(this);
    QPointer<Store> store(&store_);
    std::optional<QString> failure;
    try {
        co_await work();
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // A store that went with its window while the request ran hears nothing.
    if (!store) co_return;
    if (failure) {
        store->notify(QString::fromUtf8("Не получилось"), *failure, false);
    } else {
        if (!ok.isEmpty()) store->notify(L(ok));
        // The whole window follows the key that pays now.
        if (restart) co_await restartStore(self, store);
    }
    if (!self) co_return;
    self->busy_ = false;
    self->syncButtons();
}

void KeysCard::showFresh() {
    QPointer<KeysCard> self(this);
    QPointer<Store> store(&store_);
    Show* show = Show::of(this);
    if (!fresh_) return;
    if (!show) {
        restartStore(self, store);
        return;
    }
    const QString value = *fresh_;
    const int ideal = std::max(1, std::min(NewKeySheet::kMaxWidth, window()->width() - 48));
    // The key is shown once: only Done closes the sheet, never a stray
    // click beside it or Escape.
    show->keptSheet(
        [store, value](QWidget* parent) -> QWidget* {
            auto* sheet = new NewKeySheet(*store, value, {}, parent);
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
        [self, store] {
            if (self) self->fresh_.reset();
            restartStore(self, store);
        });
}

}  // namespace tavlen
