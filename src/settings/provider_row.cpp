/*
 * Builds the view of one provider from its JSON and wires its controls to the store. Text meant
 * for the eye passes through providerWords, while ids sent back to the store stay raw. Requests go
 * out through the store's providers record, and the row never changes its own data: a new state of
 * the provider needs a new row. The one state it changes itself is whether the model list is open,
 * kept in step by setOpen and told to the owner through onOpen. The list's height depends on the
 * width, so fitList runs on opening and on each resize.
 */
#include "settings/provider_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "design/keep_place.h"
#include "design/a11y.h"
#include "design/btn.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/pill_flow.h"
#include "design/plain_scroll.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/api.h"
#include "service/outside_words.h"
#include "service/translation.h"
#include "design/height_follower.h"
#include "settings/path_id.h"
#include "settings/runs_text.h"
#include "settings/smart_block.h"
#include "design/flow_layout.h"
#include "state/providers_record.h"
#include "state/store.h"

namespace tavlen {

namespace {
// The raw text, for comparing and for values sent back. A value that holds no text gives an empty
// string, so callers need no check of their own.
QString providerText(const J& v) {
    return v.str().value_or(QString());
}

// The provider's name, address, key hint and model names come from whoever
// set the provider up: shown on one line, nothing in them steering the text.
QString providerWords(const J& v) {
    return OutsideWords::shown(providerText(v), OutsideWords::Lines::join);
}

// The API format beside the provider's name: mono text in a thin frame.
class FormatBadge : public QWidget {
public:
    static constexpr qreal kPadX = 6, kPadY = 1, kFont = 11, kRadius = 5;
    FormatBadge(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setFixedSize(sizeHint());
        A11y::mark(this, QAccessible::StaticText, text_);
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(Font::mono(kFont));
        // Rounded up so that the last glyph is not cut: a text 60.2 wide needs 60.2 + 12 = 72.2
        // and gets 73.
        return QSize(int(std::ceil(fm.horizontalAdvance(text_) + 2 * kPadX)), int(std::ceil(fm.height() + 2 * kPadY)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(T::line(), 1));
        p.setBrush(Qt::NoBrush);
        // Half a pixel inwards on each side: the 1 px pen is centred on the path, so on the bare
        // edge half of the line would fall outside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        p.setFont(Font::mono(kFont));
        p.setPen(T::muted());
        DrawnText::line(p, QRectF(rect()), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};
}  // namespace

QString ProviderRow::badge(const J& p) {
    // Only the exact kind "anthropic" gets the Anthropic badge; a missing or unknown kind falls to
    // the OpenAI one.
    return QString(providerText(p["kind"]) == QLatin1String("anthropic") ? "Anthropic API" : "OpenAI API");
}

// The number and its plural form come from LN, the arrow is added after it: 3 models, open, read
// "3 models ▴", and one, closed, "1 model ▾".
QString ProviderRow::countText(qsizetype n, bool open) {
    return LN(QString::fromUtf8("{n} model|{n} models"), n) + QString(open ? " ▴" : " ▾");
}

ProviderRow::ProviderRow(Store& store, Menus& menus, const J& p, bool open, QWidget* parent)
    : QWidget(parent), store_(store), p_(p), open_(open) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, int(kPadY), 0, int(kPadY));
    col->setSpacing(0);

    auto* header = new QWidget(this);
    auto* wrap = new FlowLayout(header, kGap, Qt::AlignLeft, FlowLayout::Wide::fit);
    auto* texts = new QWidget(header);
    auto* tl = new QVBoxLayout(texts);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(int(kLineGap));
    auto* nameLine = new QWidget(texts);
    auto* nl = new QHBoxLayout(nameLine);
    nl->setContentsMargins(0, 0, 0, 0);
    nl->setSpacing(int(kGap));
    const QString name = providerWords(p["name"]);
    auto* title = new TextBlock(name, Font::inter(14, QFont::Medium), T::fg, nameLine);
    title->setSingleLine(true, TextFit::elide);
    nl->addWidget(title, 0, Qt::AlignVCenter);
    nl->addWidget(new FormatBadge(badge(p), nameLine), 0, Qt::AlignVCenter);
    nl->addStretch(1);
    tl->addWidget(nameLine);
    // Without a hint of the key the word alone would say nothing: it goes.
    const QString hint = providerWords(p["key_hint"]);
    QString line = providerWords(p["base"]);
    if (!hint.isEmpty()) line += QString::fromUtf8(" · ") + L("key") + QString::fromUtf8(" ") + hint;
    auto* address = new TextBlock(line, Font::mono(12), T::muted, texts);
    address->setSingleLine(true, TextFit::elide);
    tl->addWidget(address);
    wrap->addWidget(texts);

    // Actions on the provider need its id; without one there are none.
    if (const std::optional<qint64> id = PathId::whole(p["id"])) {
        auto* buttons = new QWidget(header);
        auto* bl = new QHBoxLayout(buttons);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->setSpacing(int(kButtonGap));
        update_ = new Btn(L("Update models"), BtnKind::outline, buttons);
        update_->setSmall(true);
        // The key is made of the provider's id and the action, not of the row's place, so the
        // keyboard focus finds the same button again after the list is rebuilt.
        KeepPlace::key(update_, QString::number(*id), QStringLiteral("update"));
        const qint64 pid = *id;
        update_->setAction([this, pid] { store_.providers().updateModels(pid); });
        bl->addWidget(update_);
        delete_ = new Btn(L("Delete"), BtnKind::ghost, buttons);
        delete_->setSmall(true);
        KeepPlace::key(delete_, QString::number(*id), QStringLiteral("delete"));
        QPointer<Store> store(&store_);
        delete_->setAction([this, pid, name, store] {
            // The answer may come after this row has been replaced by a rebuild of the list. So
            // the inner callback holds the id by value and the store by a guarded pointer, and
            // nothing of the row.
            store_.confirm(L("Delete provider {name}? Its key is deleted from Tavlen.", {{"name", name}}), std::nullopt,
                           L("Delete"), true, [pid, store] {
                               if (store) store->providers().remove(pid);
                           });
        });
        bl->addWidget(delete_);
        wrap->addWidget(buttons);
    }
    HeightFollower::follow(header);
    col->addWidget(header);

    // Made even when it is not offered, because setBusy and smart() use the pointer without a
    // check; only an offered block gets a place in the column.
    smart_ = new SmartBlock(store, menus, p, this);
    if (SmartBlock::offered(p)) {
        col->addSpacing(int(kSmartAbove));
        HeightFollower::follow(smart_);
        col->addWidget(smart_);
    }

    col->addSpacing(int(kCountAbove));
    const qsizetype n = p["models"].array().size();
    count_ = new RunsButton({TextRun{countText(n, open_), T::muted}}, Font::inter(13), this);
    count_->setAction([this] { setOpen(!open_); });
    // The arrow is drawn for the eye; a reader hears the count and, from the
    // expanded state, whether the list is open.
    count_->setAccessibleName(LN(QString::fromUtf8("{n} model|{n} models"), n));
    col->addWidget(count_, 0, Qt::AlignLeft);

    list_ = new PlainScroll(this);
    pills_ = new PillFlow(kPillGap);
    pills_->setAccessibleName(LN(QString::fromUtf8("{n} model|{n} models"), n));
    QList<PillFlow::Item> items;
    // The label is the cleaned name, the value the id exactly as received: it is what useModel
    // gets and what setCurrent compares with the chat's model.
    for (const J& m : p["models"].array()) items << PillFlow::Item{providerWords(m["name"]), providerText(m["id"])};
    pills_->setItems(std::move(items));
    pills_->setCurrent(store_.model());
    connect(pills_, &PillFlow::activated, this, [this](int i) { store_.useModel(pills_->item(i).value); });
    // The model can also be changed elsewhere, so the mark follows the store's signal and not the
    // tap. With the pills as context the connection ends when they do.
    connect(&store_, &Store::modelChanged, pills_, [this] { pills_->setCurrent(store_.model()); });
    list_->setWidget(pills_);
    col->addSpacing(int(kListAbove));
    col->addWidget(list_);
    // Comes last because it uses the count button, the list and the pills. The value equals open_
    // here, so it only sets up the view and does not call onOpen.
    setOpen(open_);
    HeightFollower::follow(this);
}

void ProviderRow::setOpen(bool on) {
    // Compared before open_ is overwritten; the owner hears of real changes only.
    const bool changed = on != open_;
    open_ = on;
    count_->setRuns({TextRun{countText(p_["models"].array().size(), open_), T::muted}});
    count_->setAccessibleExpanded(open_);
    list_->setVisible(open_);
    fitList();
    if (changed && onOpen) onOpen(open_);
}

void ProviderRow::fitList() {
    // A closed list is not measured; setOpen calls this again when it opens.
    if (!open_) return;
    // As tall as the pills need, up to the limit; beyond it the list scrolls.
    const int want = pills_->heightForWidth(std::max(1, list_->width() > 0 ? list_->width() : width()));
    // Pills that need 120 get 120 and nothing scrolls; pills that need 400 get 288 and the rest
    // scrolls.
    list_->setFixedHeight(std::min(int(kListMax), std::max(0, want)));
}

void ProviderRow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A new width wraps the pills into another number of lines, so the height is worked out again.
    fitList();
}

void ProviderRow::setBusy(bool on) {
    // Waiting, not disabled: the button pressed keeps the focus.
    if (update_) update_->setPending(on);
    // Both buttons are null for a provider without a usable id.
    if (delete_) delete_->setPending(on);
    smart_->setBusy(on);
}

}  // namespace tavlen
