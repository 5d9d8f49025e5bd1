#include "settings/memory_card.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "design/btn.h"
#include "design/card_section.h"
#include "design/fonts.h"
#include "design/keep_place.h"
#include "design/paint_log.h"
#include "design/plain_label.h"
#include "design/spinner.h"
#include "design/t.h"
#include "design/t_switch.h"
#include "design/t_text_area.h"
#include "design/text_block.h"
#include "model/graphemes.h"
#include "service/api.h"
#include "service/fmt.h"
#include "service/translation.h"
#include "design/height_follower.h"
#include "settings/load_failure.h"
#include "settings/memory_facts_view.h"
#include "settings/memory_text.h"
#include "state/store.h"

namespace tavlen {

namespace {

// The box shown while there are no facts: muted text in a dashed frame.
class MemoryEmptyBox : public QWidget {
public:
    MemoryEmptyBox(const QString& text, QWidget* parent) : QWidget(parent) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(12, 16, 12, 16);
        auto* t = new TextBlock(text, Font::inter(13), T::muted, this);
        col->addWidget(t);
        // The page's column is sized from hints worked out at one width; the
        // box keeps the height its wrapped text needs at the width it gets.
        HeightFollower::follow(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(T::line(), 1);
        pen.setDashPattern({4, 3});
        p.setPen(pen);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        PaintLog::box(p, QRectF(rect()));
    }
};

// Buttons at the leading edge, a count or status at the trailing one; on a
// narrow window the trailing text wraps instead of squeezing the buttons.
QWidget* memoryButtonRow(QWidget* parent, const QList<QWidget*>& left, QWidget* trailing) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 0);
    line->setSpacing(8);
    for (QWidget* w : left) {
        w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        line->addWidget(w, 0, Qt::AlignVCenter);
    }
    line->addSpacing(8);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    trailing->setSizePolicy(sp);
    line->addWidget(trailing, 1, Qt::AlignVCenter);
    HeightFollower::follow(row);
    return row;
}

// The one item the memory's writes are lined up under.
const QString kMemoryKey = QStringLiteral("memory");

// How one write of the record ended: the record the service answered with
// (none: it failed), or `left` when the account was left before the write's
// turn or while it was out: then nothing of it is filed, shown or told.
struct MemoryReply {
    bool left = false;
    std::optional<J> record;
};

QCoro::Task<MemoryReply> writeMemory(QJsonObject body, Store::MemoryWrites::Turn& turn) {
    if (!co_await turn.ready()) co_return MemoryReply{true, std::nullopt};
    std::optional<J> record;
    try {
        QCoro::Task<API::Raw> call =
            API::shared().write(QString("/api/memory"), "PUT", QJsonValue(body), API::Expect::object);
        const API::Raw r = co_await std::move(call);
        record = r.json;
    } catch (...) {
    }
    if (!turn.current()) co_return MemoryReply{true, std::nullopt};
    if (record) turn.setHeld(*record);
    co_return MemoryReply{false, record};
}

// The record as a new change shows it: one member changed, over the
// changes still on their way (asked before the change takes its turn).
J chosenRecord(Store& store, const J& record, const QString& key, const QJsonValue& value) {
    const J& base = store.memoryWrites().open(kMemoryKey) && store.memoryShown() ? *store.memoryShown() : record;
    QJsonObject o = base.raw && base.raw->isObject() ? base.raw->toObject() : QJsonObject();
    o.insert(key, value);
    return J(o);
}

}  // namespace

MemoryCard::MemoryCard(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    right_ = new QWidget;
    auto* rightLine = new QHBoxLayout(right_);
    rightLine->setContentsMargins(0, 0, 0, 0);
    rightLine->setSpacing(8);
    rightLine->addWidget(new PlainLabel(L("Remember automatically"), Font::inter(12.5), T::muted), 0, Qt::AlignVCenter);
    switch_ = new TSwitch(auto_);
    switch_->setAccessibleName(L("Remember automatically"));
    switch_->setAction([this] { toggle(!auto_); });
    rightLine->addWidget(switch_, 0, Qt::AlignVCenter);
    section_ = new CardSection(L("Memory"),
                               // clang-format off
                               L("Tavlen AI notices lasting facts about you in chats (name, projects, stack, how you like answers) and keeps them here, so every new chat already knows you. Passwords, keys and tokens are never saved. Only you see this."),
                               // clang-format on
                               true, true, right_, this);
    col->addWidget(section_);
    auto* holder = new QWidget;
    bodyCol_ = new QVBoxLayout(holder);
    bodyCol_->setContentsMargins(0, 0, 0, 0);
    section_->addWidget(holder);
    rebuild();
    // A change made on an earlier card, decided while this one shows.
    connect(&store_, &Store::memoryFiled, this, [this](const QObject* from) {
        if (from == this || !loaded_ || failed_ || !store_.memoryShown()) return;
        apply(*store_.memoryShown());
        rebuild();
    });
    load();
}

MemoryCard::State MemoryCard::state() const {
    if (!loaded_) return State::loading;
    if (failed_) return State::failed;
    return draft_ ? State::editing : State::viewing;
}

QStringList MemoryCard::facts() const {
    return MemoryText::facts(text_);
}

void MemoryCard::apply(const J& record) {
    record_ = record;
    text_ = record["text"].str(QString());
    const std::optional<double> m = record["max"].num();
    // A limit that is negative, not finite or too large for the count keeps the default.
    const std::optional<qint64> limit = m && *m >= 0 ? Fmt::integer(std::trunc(*m)) : std::nullopt;
    max_ = limit.value_or(kDefaultMax);
    const J a = record["auto"];
    auto_ = a.raw && a.raw->isBool() ? a.raw->toBool() : true;
    updated_ = record["updated_at"].str();
}

void MemoryCard::load() {
    const int gen = ++loadGen_;
    loaded_ = false;
    failed_ = false;
    rebuild();
    // A record read while a change was out, or before one was made, can be
    // the record as it was before the change.
    [](QPointer<MemoryCard> self, int gen, Store::MemoryWrites::Asked asked, quint64 era) -> QCoro::Task<void> {
        std::optional<J> reply;
        try {
            const API::Raw r = co_await API::shared().load(QString("/api/memory"));
            reply = r.json;
        } catch (...) {
        }
        if (!self || self->loadGen_ != gen) co_return;
        // The record of an account left: the card asks again for the one
        // signed in now.
        if (!OpenWrites::instance().current(era)) {
            self->load();
            co_return;
        }
        if (reply) {
            const bool decided = self->store_.memoryWrites().decided(asked, kMemoryKey);
            const std::optional<J>& shown = self->store_.memoryShown();
            self->apply(decided && shown ? *shown : *reply);
        }
        self->failed_ = !reply;
        self->loaded_ = true;
        self->rebuild();
    }(QPointer<MemoryCard>(this), gen, store_.memoryWrites().ask(), OpenWrites::instance().era());
}

void MemoryCard::save(const QString& text) {
    if (busy_) return;
    busy_ = true;
    sync();
    QJsonObject body;
    body.insert(QStringLiteral("text"), text);
    const J chosen = chosenRecord(store_, record_, QStringLiteral("text"), text);
    Writes::Turn turn = store_.memoryWrites().take(kMemoryKey, record_, L("the memory text"));
    store_.fileMemory(chosen, this);
    [](QPointer<MemoryCard> self, QPointer<Store> store, QJsonObject body, Writes::Turn turn) -> QCoro::Task<void> {
        QCoro::Task<MemoryReply> call = writeMemory(std::move(body), turn);
        const MemoryReply reply = co_await std::move(call);
        if (reply.left) {
            if (self) self->busy_ = false;
            co_return;
        }
        if (reply.record) {
            if (store && turn.newest()) store->fileMemory(*reply.record, self.data());
            if (self) {
                if (turn.newest()) self->apply(*reply.record);
                self->draft_.reset();
            }
            if (store) store->notify(L("Saved"));
        } else {
            if (store && turn.newest()) store->fileMemory(*turn.held(), self.data());
            if (self && turn.newest()) self->apply(*turn.held());
            if (store) store->notify(L("Could not save"), std::nullopt, false);
        }
        if (!self) co_return;
        self->busy_ = false;
        self->rebuild();
    }(QPointer<MemoryCard>(this), &store_, body, std::move(turn));
}

void MemoryCard::toggle(bool value) {
    // A second press while the change is on its way sends nothing.
    if (toggling_) return;
    toggling_ = true;
    const J chosen = chosenRecord(store_, record_, QStringLiteral("auto"), value);
    Writes::Turn turn = store_.memoryWrites().take(
        kMemoryKey, record_,
        L("the switch {name}", {{"name", QStringLiteral("«") + L("Remember automatically") + QStringLiteral("»")}}));
    auto_ = value;
    switch_->setOn(auto_);
    sync();
    store_.fileMemory(chosen, this);
    QJsonObject body;
    body.insert(QStringLiteral("auto"), value);
    [](QPointer<MemoryCard> self, QPointer<Store> store, QJsonObject body, bool value,
       Writes::Turn turn) -> QCoro::Task<void> {
        QCoro::Task<MemoryReply> call = writeMemory(std::move(body), turn);
        const MemoryReply reply = co_await std::move(call);
        if (reply.left) {
            if (self) self->toggling_ = false;
            co_return;
        }
        const J& record = reply.record ? *reply.record : *turn.held();
        if (store && turn.newest()) store->fileMemory(record, self.data());
        if (self && turn.newest()) {
            self->apply(record);
            self->rebuild();
        }
        if (store) {
            if (!reply.record)
                store->notify(L("Could not save"), std::nullopt, false);
            else
                store->notify(value ? L("Tavlen AI will remember new facts itself") : L("Automatic memory is off"));
        }
        if (!self) co_return;
        self->toggling_ = false;
        self->sync();
    }(QPointer<MemoryCard>(this), &store_, body, value, std::move(turn));
}

void MemoryCard::forget(int index) {
    if (busy_) return;
    save(MemoryText::without(text_, index));
}

void MemoryCard::askClear() {
    if (busy_ || text_.isEmpty()) return;
    QPointer<MemoryCard> self(this);
    store_.confirm(L("Clear the memory?"), std::nullopt, L("Clear"), true, [self] {
        if (self) self->save(QString());
    });
}

QString MemoryCard::count() const {
    const QString& shown = draft_ ? *draft_ : text_;
    return QString::number(Graphemes::count(shown)) + QString(" / ") + QString::number(max_);
}

bool MemoryCard::countOverLimit() const {
    return draft_ && Graphemes::longer(*draft_, max_);
}

QString MemoryCard::status() const {
    QString s;
    if (updated_) s = L("Updated") + QLatin1Char(' ') + Fmt::when(*updated_) + QString(" · ");
    // The count keeps its two figures on one line.
    return s + QString::number(Graphemes::count(text_)) + QString::fromUtf8("\u00a0/\u00a0") + QString::number(max_);
}

void MemoryCard::rebuild() {
    // The old body goes only once the new one holds the keyboard's place: a
    // fact forgotten by keys leaves the focus on the next fact's Forget, a
    // save on Edit, and the window's first control never hears of it.
    KeepPlace place(this);
    QWidget* old = body_;
    edit_ = clear_ = save_ = cancel_ = retry_ = nullptr;
    editor_ = nullptr;
    factsView_ = nullptr;
    status_ = count_ = nullptr;
    body_ = new QWidget;
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    right_->setVisible(loaded_ && !failed_);
    switch_->setOn(auto_);

    switch (state()) {
        case State::loading:
            col->addWidget(new Spinner(body_));
            break;
        case State::failed: {
            auto* failure = new LoadFailure(
                L("Could not load the memory"), [this] { load(); }, body_);
            retry_ = failure->retryButton();
            col->addWidget(failure);
            break;
        }
        case State::editing: {
            editor_ = new TTextArea(
                L("One fact per line, for example: - I write in TypeScript and prefer short answers"), 140, body_);
            editor_->setAccessibleName(L("Memory"));
            editor_->editor()->setAccessibleName(L("Memory"));
            editor_->setText(*draft_);
            editor_->onChange([this](const QString& t) {
                // Kept whole: a text past the limit waits for the user to shorten it.
                draft_ = t;
                sync();
            });
            col->addWidget(editor_);
            save_ = new Btn(L("Save"), BtnKind::outline);
            save_->setAction([this] {
                if (draft_ && !countOverLimit()) save(*draft_);
            });
            KeepPlace::key(save_, QStringLiteral("memory:save"));
            cancel_ = new Btn(L("Cancel"), BtnKind::ghost);
            KeepPlace::key(cancel_, QStringLiteral("memory:cancel"));
            cancel_->setAction([this] {
                draft_.reset();
                rebuild();
            });
            count_ = new TextBlock(count(), Font::inter(12), T::muted);
            count_->setAlignment(Qt::AlignRight);
            col->addWidget(memoryButtonRow(body_, {save_, cancel_}, count_));
            break;
        }
        case State::viewing: {
            const QStringList f = facts();
            if (!f.isEmpty()) {
                factsView_ = new MemoryFactsView(
                    f, [this](int i) { forget(i); }, body_);
                col->addWidget(factsView_);
            } else {
                col->addWidget(
                    // clang-format off
                    new MemoryEmptyBox(auto_ ? L("Nothing yet. Just chat: Tavlen AI will save what matters about you. Or add facts yourself.")
                                             // clang-format on
                                             : L("Nothing yet. Add facts yourself or turn on automatic memory."),
                                       body_));
            }
            edit_ = new Btn(f.isEmpty() ? L("Add") : L("Edit"), BtnKind::outline);
            edit_->setAction([this] {
                if (busy_) return;
                draft_ = text_;
                rebuild();
                if (editor_) editor_->editor()->setFocus();
            });
            KeepPlace::key(edit_, QStringLiteral("memory:edit"));
            clear_ = new Btn(L("Clear"), BtnKind::ghost);
            KeepPlace::key(clear_, QStringLiteral("memory:clear"));
            clear_->setAction([this] { askClear(); });
            status_ = new TextBlock(status(), Font::inter(12), T::muted);
            status_->setAlignment(Qt::AlignRight);
            col->addWidget(memoryButtonRow(body_, {edit_, clear_}, status_));
            break;
        }
    }
    bodyCol_->addWidget(body_);
    sync();
    place.restore(editor_ ? static_cast<QWidget*>(editor_->editor()) : edit_);
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

void MemoryCard::sync() {
    // While a save runs its buttons wait rather than go disabled, so the
    // one pressed keeps the focus; disabled is for what cannot act at all.
    if (save_) {
        save_->setDisabled(!draft_ || *draft_ == text_ || countOverLimit());
        save_->setPending(busy_);
    }
    if (cancel_) cancel_->setPending(busy_);
    if (count_) {
        count_->setText(count());
        count_->setColor(countOverLimit() ? T::danger : T::muted);
    }
    if (edit_) edit_->setPending(busy_);
    if (clear_) {
        clear_->setDisabled(text_.isEmpty());
        clear_->setPending(busy_);
    }
    if (factsView_) factsView_->setForgetPending(busy_);
    switch_->setPending(toggling_);
}

}  // namespace tavlen
