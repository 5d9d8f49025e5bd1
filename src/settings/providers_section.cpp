/*
 * Shows the store's provider list in one card and the form for a new provider in another. The
 * form's values live in this object's strings: a field's change handler writes its string and
 * calls syncForm, which derives every visible state of the form from the strings and the record.
 * Connect sends body() to the record, and the outcome comes back through the record's signals, not
 * as a return value. Each change of the record goes through recordChanged, which rebuilds the rows
 * only when the list's version differs from the one shown. All form widgets must exist before the
 * first choose() or syncForm(), since both use them without checks.
 */
#include "settings/providers_section.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "design/show_in_place.h"
#include "design/btn.h"
#include "design/card_section.h"
#include "design/fonts.h"
#include "design/hairline.h"
#include "design/pill.h"
#include "design/segmented.h"
#include "design/spinner.h"
#include "design/t.h"
#include "design/t_field.h"
#include "design/text_block.h"
#include "service/translation.h"
#include "design/height_follower.h"
#include "settings/load_failure.h"
#include "settings/provider_row.h"
#include "settings/rows.h"
#include "settings/runs_text.h"
#include "design/flow_layout.h"
#include "state/providers_record.h"
#include "state/store.h"
#include "service/fmt.h"

namespace tavlen {

namespace {
// Trimmed of white space and line breaks.
QString formText(const QString& s) {
    // Used wherever a form value is checked or sent, so a field holding only spaces counts as
    // empty and the value sent is the one that was checked.
    return s.trimmed();
}
}  // namespace

// The order matters: the pills are made in this order, and syncForm matches pill and preset by
// index. The table is built once, at the first call, and the reference stays valid.
const QList<ProvidersSection::Preset>& ProvidersSection::presets() {
    static const QList<Preset> table = {
        {"openai", "OpenAI", "openai", "https://api.openai.com/v1"},
        {"anthropic", "Anthropic", "anthropic", "https://api.anthropic.com"},
        {"openrouter", "OpenRouter", "openai", "https://openrouter.ai/api/v1"},
        {"deepseek", "DeepSeek", "openai", "https://api.deepseek.com/v1"},
        {"gemini", "Google Gemini", "openai", "https://generativelanguage.googleapis.com/v1beta/openai"},
        {"groq", "Groq", "openai", "https://api.groq.com/openai/v1"},
        {"mistral", "Mistral", "openai", "https://api.mistral.ai/v1"},
        {"xai", "xAI", "openai", "https://api.x.ai/v1"},
        {"together", "Together", "openai", "https://api.together.xyz/v1"},
        {"other", "", "openai", ""},
    };
    return table;
}

ProvidersSection::ProvidersSection(Store& store, Menus& menus, QWidget* parent)
    : QWidget(parent), store_(store), menus_(menus) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* listCard =
        new CardSection(L("Own providers"),
                        // clang-format off
        L("Add your own API key of OpenAI, Anthropic, OpenRouter or any compatible provider. Its models appear in the chat model picker and work with your Tavlen key in Claude Code, Codex and other tools. Tavlen tokens are not spent: the provider bills you directly."),
                        // clang-format on
                        true, true);
    outer->addWidget(listCard);
    spinner_ = new Spinner;
    listCard->addWidget(spinner_);
    empty_ = new TextBlock(L("No providers yet. Add the first one below."), Font::inter(kFont), T::muted);
    HeightFollower::follow(empty_);
    listCard->addWidget(empty_);
    // Trying again does nothing while a load is already running, so repeated presses start no
    // second request.
    failure_ = new LoadFailure(L("Could not load the providers"), [this] {
        if (!store_.providers().loading()) store_.providers().load();
    });
    listCard->addWidget(failure_);
    rowsBox_ = new Rows;
    // The card sizes the list from a height worked out at one width; when
    // the window jumps in width (the side panel going) that height would
    // stay the old width's until the next resize.
    HeightFollower::follow(rowsBox_);
    listCard->addWidget(rowsBox_);

    auto* addCard = new CardSection(L("Add a provider"),
                                    // clang-format off
        L("The key is stored encrypted and only for this Tavlen key. It is never shown again, only its last 4 characters."),
                                    // clang-format on
                                    false, true);
    outer->addWidget(addCard);
    auto* form = new QWidget;
    auto* fl = new QVBoxLayout(form);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(int(kFormGap));

    auto* presetRow = new QWidget(form);
    auto* pw = new FlowLayout(presetRow, 6, Qt::AlignLeft, FlowLayout::Wide::fit);
    for (const Preset& p : presets()) {
        const QString id = p.id;
        // The "other" preset has an empty name in the table, because choose() leaves the name to
        // the user; its pill takes a translated title instead.
        const QString title = id == QLatin1String("other") ? L("Other") : p.name;
        auto* pill = new Pill(
            title, std::nullopt, false, std::nullopt, std::nullopt, false, [this, id] { choose(id); }, presetRow);
        pill->setAccessibleRole(QAccessible::RadioButton);
        presetPills_ << pill;
        pw->addWidget(pill);
    }
    HeightFollower::follow(presetRow);
    fl->addWidget(presetRow);

    nameField_ = new TField(L("e.g. My OpenRouter"));
    nameField_->setAccessibleName(L("Name"));
    // Handlers store the text as typed, spaces included; trimming waits until it is checked or
    // sent, so the field is not rewritten under the user's cursor.
    nameField_->onChange([this](const QString& t) {
        name_ = t;
        syncForm();
    });
    fl->addWidget(labeled(L("Name"), nameField_));

    kindSeg_ = new Seg({{QString::fromUtf8("openai"), L("OpenAI-compatible")},
                        {QString::fromUtf8("anthropic"), L("Anthropic-compatible")}},
                       QString(), false);
    kindSeg_->onChange([this](const QVariant& v) {
        kind_ = v.toString();
        syncForm();
    });
    fl->addWidget(labeled(L("API format"), kindSeg_));

    auto* baseBox = new QWidget;
    auto* bl = new QVBoxLayout(baseBox);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(int(kLabelGap));
    baseField_ = new TField(QString::fromUtf8("https://api.example.com/v1"), baseBox);
    baseField_->setMono(true);
    baseField_->setAccessibleName(L("API address"));
    baseField_->onChange([this](const QString& t) {
        base_ = t;
        syncForm();
    });
    bl->addWidget(baseField_);
    baseError_ = new TextBlock(L("The address must start with https://"), Font::inter(12.5), T::danger, baseBox);
    HeightFollower::follow(baseError_);
    bl->addWidget(baseError_);
    fl->addWidget(labeled(L("API address"), baseBox));

    keyField_ = new TField(QString::fromUtf8("sk-…"));
    keyField_->setMono(true);
    keyField_->setSecure(true);
    keyField_->setAccessibleName(L("API key"));
    keyField_->onChange([this](const QString& t) {
        key_ = t;
        syncForm();
    });
    fl->addWidget(labeled(L("API key"), keyField_));

    modelsField_ = new TField(QString::fromUtf8("model-a, model-b"));
    modelsField_->setMono(true);
    modelsField_->setAccessibleName(L("Model names, if the provider has no model list"));
    modelsField_->onChange([this](const QString& t) {
        models_ = t;
        syncForm();
    });
    // The box with label and field is kept, not just the field, so that syncForm hides both
    // together.
    modelsBox_ = labeled(L("Model names, if the provider has no model list"), modelsField_);
    fl->addWidget(modelsBox_);
    manualButton_ = new RunsButton({TextRun{L("Enter model names by hand"), T::muted}}, Font::inter(kFont), form);
    // One way only: nothing sets manual_ back, so the field stays for the life of the section once
    // it has been asked for.
    manualButton_->setAction([this] {
        manual_ = true;
        syncForm();
    });
    fl->addWidget(manualButton_, 0, Qt::AlignLeft);

    auto* connectRow = new QWidget(form);
    auto* cl = new QHBoxLayout(connectRow);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(12);
    connect_ = new Btn(L("Connect"), BtnKind::primary, connectRow);
    connect_->setAction([this] { add(); });
    cl->addWidget(connect_, 0, Qt::AlignVCenter);
    limit_ = new TextBlock(QString(), Font::inter(kFont), T::muted, connectRow);
    limit_->setSingleLine(true);
    cl->addWidget(limit_, 0, Qt::AlignVCenter);
    cl->addStretch(1);
    fl->addWidget(connectRow);

    hint_ = new RunsButton(
        {TextRun{L("In the API, use the model id shown under each model, e.g. my-1/gpt-4o.") + QString::fromUtf8(" "),
                 T::muted},
         TextRun{L("How to connect tools"), T::muted, 1, false, false, true}},
        Font::inter(13), form);
    hint_->setAction([this] { store_.go(Page::connect); });
    HeightFollower::follow(hint_);
    fl->addWidget(hint_);
    addCard->addWidget(form);

    // The form starts on a preset and not empty. This has to wait until here, because choose()
    // ends in syncForm, which uses the button, the limit text and the error line made above.
    choose(QString::fromUtf8("openai"));
    ProvidersRecord& record = store_.providers();
    connect(&record, &ProvidersRecord::changed, this, &ProvidersSection::recordChanged);
    // The add was taken: the key and the model names typed for it go.
    connect(&record, &ProvidersRecord::added, this, [this] {
        // Only what belonged to this one request is emptied; preset, name, format and address stay
        // as they were. The strings are cleared along with the fields, since body() and
        // canConnect() read the strings.
        key_.clear();
        models_.clear();
        keyField_->setText(QString());
        modelsField_->setText(QString());
    });
    connect(&store_, &Store::accountChanged, this, [this] {
        showInPlace(this, present());
        // An account that arrives later, or gains its id, starts the first load here. A list
        // already held or a load under way is left alone, so further account changes do not ask
        // again.
        if (present() && !store_.providers().list() && !store_.providers().loading()) store_.providers().load();
    });
    showInPlace(this, present());
    // Noted before the load below, and after the signals are connected: a list that arrives with a
    // new version then differs from this one and makes recordChanged rebuild the rows.
    shownVersion_ = record.listVersion();
    syncList();
    syncForm();
    // What the store holds shows at once; the list is read again.
    if (present()) record.load();
}

const std::optional<QList<J>>& ProvidersSection::list() const {
    return store_.providers().list();
}

int ProvidersSection::max() const {
    return store_.providers().max();
}

bool ProvidersSection::busy() const {
    return store_.providers().busy();
}

bool ProvidersSection::present() const {
    const auto& account = store_.account();
    // Both an account and its id are needed; an account without an id keeps the section hidden and
    // starts no load.
    return account && account->id;
}

// Stacks a caption over the field and makes the new box the field's parent. The box itself has no
// parent yet: the caller must put it into a layout, which then takes it over.
QWidget* ProvidersSection::labeled(const QString& label, QWidget* field) {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(int(kLabelGap));
    auto* text = new TextBlock(label, Font::inter(13), T::muted, box);
    HeightFollower::follow(text);
    col->addWidget(text);
    field->setParent(box);
    col->addWidget(field);
    return box;
}

bool ProvidersSection::safeBase(const QString& base) {
    const QUrl u(formText(base), QUrl::StrictMode);
    return u.isValid() && u.scheme() == QLatin1String("https") && !u.host().isEmpty();
}

bool ProvidersSection::atLimit() const {
    // A list not loaded yet counts as 0 providers, so the form is not held back while it loads.
    // With a limit of 5, the fifth provider makes this true.
    return (list() ? list()->size() : 0) >= max();
}

// The model names are optional and so not asked for here. A write under way is not part of this
// either; add() checks busy() apart from it.
bool ProvidersSection::canConnect() const {
    return !atLimit() && !formText(key_).isEmpty() && !formText(name_).isEmpty() && safeBase(base_);
}

QJsonObject ProvidersSection::body() const {
    QJsonObject b{{"name", formText(name_)}, {"kind", kind_}, {"base", formText(base_)}, {"api_key", formText(key_)}};
    // The names go as one string, just as typed between its ends, and the key is left out
    // altogether when there are none.
    if (!formText(models_).isEmpty()) b.insert("models", formText(models_));
    return b;
}

// Overwrites name, format and address with the preset's, including edits made by hand, but keeps
// the API key and model names. "anthropic" gives the name "Anthropic" and its own format; "other"
// empties name and address and sets the format to "openai". An id not in the table changes
// nothing.
void ProvidersSection::choose(const QString& id) {
    for (const Preset& p : presets()) {
        if (p.id != id) continue;
        preset_ = id;
        kind_ = p.kind;
        base_ = p.base;
        name_ = id == QLatin1String("other") ? QString() : p.name;
        nameField_->setText(name_);
        baseField_->setText(base_);
        kindSeg_->setValue(kind_);
        syncForm();
        return;
    }
}

void ProvidersSection::add() {
    // Checked here as well as in the button's state, so a request never leaves with an incomplete
    // form or while another write is on its way.
    if (!canConnect() || busy()) return;
    store_.providers().add(body());
}

void ProvidersSection::recordChanged() {
    ProvidersRecord& record = store_.providers();
    failure_->setBusy(record.loading());
    // With an unchanged version only waiting and failure states can differ. Updating them in place
    // keeps the row widgets, and with them the focus and the scroll position of an open model
    // list.
    if (record.listVersion() != shownVersion_) {
        shownVersion_ = record.listVersion();
        syncList();
    } else {
        spinner_->setVisible(!record.list() && !record.failed());
        failure_->setVisible(record.failed() && !record.list());
        for (ProviderRow* r : rowViews_) r->setBusy(record.busy());
    }
    // Needed on both paths: busy() decides the Connect button's waiting state, and the list's size
    // and max() decide the limit.
    syncForm();
}

void ProvidersSection::syncList() {
    const ProvidersRecord& record = store_.providers();
    const std::optional<QList<J>>& list = record.list();
    // Exactly one state shows: no list and no failure gives the spinner, no list and a failure
    // gives the message, an empty list the empty line. A reload that fails while a list is held
    // shows no message and leaves the rows.
    spinner_->setVisible(!list && !record.failed());
    failure_->setVisible(record.failed() && !list);
    empty_->setVisible(list && list->isEmpty());
    QPointer<ProvidersSection> self(this);
    // A provider deleted by keys leaves the focus on the next provider's
    // Delete; the last one gone, on the form that adds one.
    rowsBox_->refill(
        [&] {
            // The old rows are being replaced, so their pointers go first; recordChanged would
            // otherwise call setBusy on deleted rows.
            rowViews_.clear();
            if (!list) return;
            for (int i = 0; i < list->size(); ++i) {
                // A line goes before each row but the first: three providers get two lines, one
                // gets none.
                if (i > 0) rowsBox_->addWidget(new Hairline);
                auto* row = new ProviderRow(store_, menus_, list->at(i), open_.contains(i));
                // The row keeps this callback after syncList has returned, so it takes the index
                // by value and the section by a guarded pointer. The surrounding lambda can use
                // references because it is only needed during the refill.
                row->onOpen = [self, i](bool on) {
                    if (!self) return;
                    if (on)
                        self->open_.insert(i);
                    else
                        self->open_.remove(i);
                };
                // A row built while a write is under way must start out waiting; no later signal
                // is certain to come before the user reaches its buttons.
                row->setBusy(record.busy());
                rowViews_ << row;
                rowsBox_->addWidget(row);
            }
        },
        presetPills_.value(0));
}

// Safe to repeat, as it only derives state from the strings and the record. It does not change
// preset_: editing the name or the address by hand leaves the chosen pill active.
void ProvidersSection::syncForm() {
    for (int i = 0; i < presets().size(); ++i) presetPills_[i]->setActive(presets()[i].id == preset_);
    kindSeg_->setValue(kind_);
    const bool badBase = !formText(base_).isEmpty() && !safeBase(base_);
    baseError_->setVisible(badBase);
    modelsBox_->setVisible(manual_);
    manualButton_->setVisible(!manual_);
    connect_->setBusy(busy());
    connect_->setDisabled(!canConnect());
    limit_->setVisible(atLimit());
    limit_->setText(L("At most {n} providers.", {{"n", max()}}));
}

}  // namespace tavlen
