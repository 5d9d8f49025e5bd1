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
#include "service/fmt.h"
#include "service/translation.h"
#include "design/height_follower.h"
#include "settings/load_failure.h"
#include "settings/memory_facts_view.h"
#include "settings/memory_text.h"
#include "state/memory_record.h"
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
    // A read, or a change made on an earlier card, decided while this one
    // shows; its own change it shows already.
    connect(&store_.memory(), &MemoryRecord::changed, this, [this](const QObject* from) {
        if (from == this) return;
        const MemoryRecord& memory = store_.memory();
        // The record of an account left was forgotten: the card shows the
        // one signed in now.
        if (!memory.loading() && !memory.failed() && !memory.shown()) {
            load();
            return;
        }
        follow();
        rebuild();
    });
    load();
    if (!body_) rebuild();
}

MemoryCard::State MemoryCard::state() const {
    const MemoryRecord& memory = store_.memory();
    if (memory.failed()) return State::failed;
    if (memory.loading() || !memory.shown()) return State::loading;
    return draft_ ? State::editing : State::viewing;
}

void MemoryCard::follow() {
    const MemoryRecord& memory = store_.memory();
    if (!memory.loading() && !memory.failed() && memory.shown()) apply(*memory.shown());
}

QStringList MemoryCard::facts() const {
    return MemoryText::facts(text_);
}

void MemoryCard::apply(const J& record) {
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
    [](QPointer<MemoryCard> self, int gen, QCoro::Task<MemoryRecord::Outcome> call) -> QCoro::Task<void> {
        const MemoryRecord::Outcome outcome = co_await std::move(call);
        // The record of an account left: the card asks again for the one
        // signed in now.
        if (self && self->loadGen_ == gen && outcome == MemoryRecord::Outcome::left) self->load();
    }(QPointer<MemoryCard>(this), gen, store_.memory().load());
}

void MemoryCard::save(const QString& text) {
    if (busy_) return;
    busy_ = true;
    sync();
    [](QPointer<MemoryCard> self, QCoro::Task<MemoryRecord::Outcome> call) -> QCoro::Task<void> {
        const MemoryRecord::Outcome outcome = co_await std::move(call);
        if (!self) co_return;
        self->busy_ = false;
        if (outcome == MemoryRecord::Outcome::left) co_return;
        if (outcome == MemoryRecord::Outcome::done) self->draft_.reset();
        self->follow();
        self->rebuild();
    }(QPointer<MemoryCard>(this), store_.memory().saveText(text, this));
}

void MemoryCard::toggle(bool value) {
    // A second press while the change is on its way sends nothing.
    if (toggling_) return;
    toggling_ = true;
    auto_ = value;
    switch_->setOn(auto_);
    sync();
    [](QPointer<MemoryCard> self, QCoro::Task<MemoryRecord::Outcome> call) -> QCoro::Task<void> {
        const MemoryRecord::Outcome outcome = co_await std::move(call);
        if (!self) co_return;
        self->toggling_ = false;
        if (outcome != MemoryRecord::Outcome::left) {
            self->follow();
            self->rebuild();
        }
        self->sync();
    }(QPointer<MemoryCard>(this), store_.memory().setAuto(value, this));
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
    right_->setVisible(state() == State::editing || state() == State::viewing);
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
