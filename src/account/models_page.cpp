/*
 * Builds the models page's fixed parts once, then refills its pills and card grid from the store's
 * model list. groups() sorts the models by vendor, shownTab() settles which tab can be shown, and
 * rebuild() turns both into pills and grid sections. That happens at construction, when the
 * store's models change and when a pill is chosen. A change of the chat model only renews the name
 * at the foot here.
 */
#include "account/models_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "design/drawn_text.h"
#include "design/drop_widgets.h"
#include "design/height_follower.h"
#include "design/breakpoints.h"
#include "design/card_section.h"
#include "design/fonts.h"
#include "design/pill_row.h"
#include "design/t.h"
#include "service/translation.h"

namespace tavlen {

namespace {

struct GroupRow {
    const char* id;
    const char* title;
    const char* shortName;
};
// The order of the rows is the order of the pills and sections. An id has to equal the provider
// string its models carry, and a new vendor needs a row here before its models get cards.
const GroupRow kModelGroups[] = {
    {"anthropic", "Claude · Anthropic", "Claude"},
    {"openai", "ChatGPT · OpenAI", "GPT"},
    {"xai", "Grok · xAI", "Grok"},
    {"deepseek", "DeepSeek", "DeepSeek"},
    {"zai", "GLM · Z.ai", "GLM"},
    {"moonshot", "Kimi · Moonshot", "Kimi"},
    {"mistral", "Mistral", "Mistral"},
    {"qwen", "Qwen · Alibaba", "Qwen"},
    {"gemini", "Gemini · Google", "Gemini"},
};

// The number of models in a thin rounded outline.
class CountBadge : public QWidget {
public:
    static constexpr qreal kFont = 12, kPadX = 7, kHeight = 20, kRadius = 6;
    explicit CountBadge(QWidget* parent = nullptr) : QWidget(parent) {}
    // The badge's width follows its digits, so the layout is told to measure it again as well as
    // to repaint it. The number is painted, so it is also set as the accessible name.
    void setCount(int n) {
        text_ = QString::number(n);
        setAccessibleName(text_);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        // Rounded up so the padding is not eaten into: digits 14.4 points wide plus 14 of padding
        // give 29.
        return QSize(int(std::ceil(QFontMetricsF(Font::mono(kFont)).horizontalAdvance(text_) + 2 * kPadX)),
                     int(kHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(T::line(), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        p.setFont(Font::mono(kFont));
        p.setPen(T::muted());
        DrawnText::line(p, QRectF(rect()), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

}  // namespace

QList<ModelsPage::Group> ModelsPage::groups(const QList<ModelInfo>& models) {
    QList<Group> out;
    // Going through all the models once per row keeps their given order inside each group. A model
    // without a provider counts as "anthropic", and a vendor with no models gets no group.
    for (const GroupRow& row : kModelGroups) {
        Group g{QString::fromUtf8(row.id), QString::fromUtf8(row.title), QString::fromUtf8(row.shortName), {}};
        for (const ModelInfo& m : models)
            if (m.provider.value_or(QStringLiteral("anthropic")) == g.id) g.models << m;
        if (!g.models.isEmpty()) out << g;
    }
    return out;
}

// Falls back to "all" when the stored vendor has no group now. rebuild() uses the answer without
// storing it, so the chosen tab is shown again once that vendor's models are back.
QString ModelsPage::shownTab(const QString& stored, const QList<Group>& groups) {
    if (stored == QLatin1String("all")) return stored;
    for (const Group& g : groups)
        if (g.id == stored) return stored;
    return QStringLiteral("all");
}

ModelsPage::ModelsPage(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new PageScroll(this);
    outer->addWidget(scroll_);
    auto* section = new CardSection(std::nullopt, std::nullopt, true, false);
    scroll_->addWidget(section);

    auto* head = new QWidget;
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(0, 0, 0, int(kBlockGap) - 4);
    hl->setSpacing(8);
    auto* title = new TextBlock(L("Available models"), Font::inter(kHeadFont, QFont::DemiBold), T::fg, head);
    title->setSingleLine(true);
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hl->addWidget(title, 0, Qt::AlignVCenter);
    auto* badge = new CountBadge(head);
    hl->addWidget(badge, 0, Qt::AlignVCenter);
    hl->addStretch(1);
    section->addWidget(head);

    pillHost_ = new QWidget;
    auto* pl = new QVBoxLayout(pillHost_);
    pl->setContentsMargins(0, 0, 0, int(kBlockGap));
    section->addWidget(pillHost_);

    grid_ = new ModelGrid(store_);
    section->addWidget(grid_);

    auto* foot = new QWidget;
    auto* fl = new QBoxLayout(QBoxLayout::LeftToRight, foot);
    foot_ = fl;
    fl->setContentsMargins(0, int(kGroupGap) + 4, 0, 0);
    fl->setSpacing(16);
    // "Selected: <name>" on one line, centred on the check's button.
    auto* line = new QWidget(foot);
    auto* ll = new QHBoxLayout(line);
    const QFont font = Font::inter(13.5);
    const int lift = int((Btn::kHeight - QFontMetricsF(font).height()) / 2);
    ll->setContentsMargins(0, std::max(0, lift), 0, 0);
    ll->setSpacing(0);
    auto* label = new TextBlock(L("Selected") + QStringLiteral(":"), font, T::muted, line);
    label->setSingleLine(true);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ll->addWidget(label, 0, Qt::AlignTop);
    ll->addSpacing(4);
    selected_ = new TextBlock(QString(), Font::inter(13.5, QFont::Medium), T::fg, line);
    selected_->setSingleLine(true);
    // The label keeps its width while the name may be squeezed, so a long name gives way in a
    // tight row.
    selected_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ll->addWidget(selected_, 0, Qt::AlignTop);
    fl->addWidget(line, 0, Qt::AlignTop);
    Store* s = &store_;
    // The button gets functions instead of values, so it reads the model that is current when it
    // asks. They capture the store's pointer, so the store has to outlive the button.
    test_ = new TestModelButton([s] { return s->model(); }, [s] { return s->refreshBalance(); }, foot);
    fl->addWidget(test_, 1, Qt::AlignTop);
    section->addWidget(foot);

    connect(&store_, &Store::modelsChanged, this, [this, badge] {
        badge->setCount(int(store_.models().size()));
        rebuild();
    });
    connect(&store_, &Store::modelChanged, this, &ModelsPage::syncSelected);
    // The signals tell of later changes only, so the list the store already holds is shown by hand
    // here.
    badge->setCount(int(store_.models().size()));
    rebuild();
}

// The foot's direction is also set on Show, so it fits the window's width when the page appears
// and not only after the next change of width. Every event still goes on to QWidget.
bool ModelsPage::event(QEvent* e) {
    // A narrow window puts the check under the model's name, so its button
    // keeps its whole title.
    if (e->type() == Breakpoints::changeEvent() || e->type() == QEvent::Show)
        foot_->setDirection(Breakpoints::of(this).width < Breakpoints::narrow ? QBoxLayout::TopToBottom
                                                                              : QBoxLayout::LeftToRight);
    return QWidget::event(e);
}

void ModelsPage::choose(const QString& tab) {
    // The tab is set first because rebuild() reads it back through tab().
    setTab(tab);
    rebuild();
}

void ModelsPage::rebuild() {
    const QList<ModelInfo>& models = store_.models();
    const QList<Group> gs = groups(models);
    const QString shown = shownTab(tab(), gs);

    // A tab chosen by keys keeps the keyboard on its pill.
    refillWidgets(pillHost_->layout(), [&] {
        pills_.clear();
        auto* row = new PillRow;
        auto addPill = [&](const QString& title, int count, const std::optional<QString>& provider,
                           const QString& id) {
            // The handler outlives this call, so it holds its own copy of `id`, which is only a
            // reference here.
            auto* pill =
                new Pill(title, count, shown == id, std::nullopt, provider, false, [this, id] { choose(id); });
            pill->setAccessibleName(title);
            pill->setAccessibleRole(QAccessible::RadioButton);
            // Made from the tab's id, so a vendor's pill has the same key after a refill even when
            // the pills around it come or go.
            KeepPlace::key(pill, QStringLiteral("tab:") + id);
            pills_ << pill;
            row->addWidget(pill);
        };
        addPill(L("All"), int(models.size()), std::nullopt, QStringLiteral("all"));
        for (const Group& g : gs) addPill(g.shortName, int(g.models.size()), g.id, g.id);
        HeightFollower::follow(row);
        pillHost_->layout()->addWidget(row);
    });

    sectionTitles_.clear();
    QList<ModelGrid::Section> sections;
    // The "all" tab gives each group a section with a header, a vendor's tab just its own section
    // without one. With two vendors, "all" makes two sections and two titles, and either vendor's
    // tab one section and no title.
    for (const Group& g : gs) {
        if (shown != QLatin1String("all") && shown != g.id) continue;
        const bool header = shown == QLatin1String("all");
        if (header) sectionTitles_ << g.title;
        sections << ModelGrid::Section{g.id, g.title, header, g.models};
    }
    grid_->setSections(sections);
    syncSelected();
}

void ModelsPage::syncSelected() {
    selected_->setText(store_.modelName());
    // A new name can need a different width, so the layout is asked to measure the text again.
    selected_->updateGeometry();
}

}  // namespace tavlen
