/*
 * Edits a draft of three texts and writes it to the extension store as one record. The field
 * handlers keep draft_ current and cut it to its limits, and sync() derives the save button's
 * state from the draft and busy_. Saving and deleting run as coroutines that can outlast the
 * sheet, so they hold guarded pointers and test them after each wait before closing it.
 */
#include "extensions/skill_editor.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "design/btn.h"
#include "design/t_field.h"
#include "design/t_text_area.h"
#include "engine/failure_text.h"
#include "extensions/danger_link.h"
#include "extensions/ext_store.h"
#include "model/graphemes.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

namespace {

// A front-matter line split once at a colon, empty pieces dropped (a leading
// colon does not use up the split), each piece trimmed of spaces and tabs.
QStringList frontMatterPieces(const QString& line) {
    QStringList pieces;
    qsizetype start = 0;
    // Stops at the first piece that is not empty, so later colons stay in the value: "name: a: b"
    // gives "name" and "a: b". For ":name: x" the empty piece before the first colon is dropped
    // and the result is "name" and "x". "name:" gives one piece only.
    for (qsizetype i = 0; i < line.size() && pieces.isEmpty(); ++i) {
        if (line[i] != QLatin1Char(':')) continue;
        const QString piece = line.mid(start, i - start);
        if (!piece.isEmpty()) pieces << piece;
        start = i + 1;
    }
    const QString rest = line.mid(start);
    if (!rest.isEmpty()) pieces << rest;
    auto trimTabs = [](QString s) {
        qsizetype a = 0, b = s.size();
        while (a < b && (s[a] == QLatin1Char(' ') || s[a] == QLatin1Char('\t'))) ++a;
        while (b > a && (s[b - 1] == QLatin1Char(' ') || s[b - 1] == QLatin1Char('\t'))) --b;
        return s.mid(a, b - a);
    };
    for (QString& p : pieces) p = trimTabs(p);
    return pieces;
}

// Strips any run of either quote mark from both ends, without pairing them; a value made of quotes
// alone becomes empty.
QString unquoted(const QString& v) {
    qsizetype a = 0, b = v.size();
    auto quote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
    while (a < b && quote(v[a])) ++a;
    while (b > a && quote(v[b - 1])) --b;
    return v.mid(a, b - a);
}

}  // namespace

void SkillEditor::onBody(Draft& draft, const QString& newValue) {
    static const QRegularExpression opening(QStringLiteral("^---\\s*\\n"));
    static const QRegularExpression block(QStringLiteral("^---\\s*\\n([\\s\\S]*?)\\n---\\s*\\n?"));
    // draft.text still holds the instructions from before the edit, so callers must not store
    // newValue in it first. Typing into instructions that already have text never triggers the
    // parsing.
    if (!opening.match(newValue).hasMatch() || !draft.text.trimmed().isEmpty()) {
        draft.text = newValue;
        return;
    }
    const QString t = newValue.trimmed();
    const QRegularExpressionMatch m = block.match(t);
    if (!m.hasMatch()) {
        draft.text = newValue;
        return;
    }
    // The captured block includes both fence lines, but "---" has no colon, yields one piece and
    // is skipped. Since only blank fields are filled, the first non-blank value of a repeated key
    // wins. "---\nname: Deploy\n---\nRun it" sets the name to "Deploy" and leaves "Run it" as the
    // text.
    for (const QString& line : m.captured(0).split(QLatin1Char('\n'))) {
        const QStringList pieces = frontMatterPieces(line);
        if (pieces.size() != 2) continue;
        const QString key = pieces[0].toLower();
        const QString value = unquoted(pieces[1]);
        if (key == QLatin1String("name") && draft.name.trimmed().isEmpty())
            draft.name = Graphemes::prefix(value, kNameMax);
        else if (key == QLatin1String("description") && draft.desc.trimmed().isEmpty())
            draft.desc = Graphemes::prefix(value, kDescMax);
    }
    // The match offsets count within the trimmed copy, so the rest has to be cut from t, not from
    // newValue.
    draft.text = t.mid(m.capturedEnd()).trimmed();
}

// The base gets an empty title because edited() reads ext_ and id_, which are initialised only
// after the base class; setTitle() fills it in below.
SkillEditor::SkillEditor(Store& store, ExtStore& ext, const QString& id, std::function<void()> close, QWidget* parent)
    : SheetFrame(QString(), std::nullopt, nullptr, close, parent), store_(store), ext_(ext), id_(id) {
    const auto item = edited();
    const std::optional<QString> stored = item ? item->data["name"].str() : std::nullopt;
    setTitle(stored ? *stored : L("New skill"));
    if (item) {
        draft_.name = item->data["name"].str(QString());
        draft_.desc = item->data["description"].str(QString());
        draft_.text = item->data["instructions"].str(QString());
    }

    auto* stack = new QWidget;
    auto* col = new QVBoxLayout(stack);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(int(kGap));
    nameField_ = new TField(L("Name"));
    // The text goes in before the handler is attached, so this first fill cannot reach sync()
    // while save_ is not yet set.
    nameField_->setText(draft_.name);
    nameField_->onChange([this](const QString& t) {
        draft_.name = Graphemes::prefix(t, kNameMax);
        // The field is rewritten only when the limit cut something.
        if (draft_.name != t) nameField_->setText(draft_.name);
        sync();
    });
    descField_ = new TField(L("When to use it (one line)"));
    descField_->setText(draft_.desc);
    descField_->onChange([this](const QString& t) {
        draft_.desc = Graphemes::prefix(t, kDescMax);
        if (draft_.desc != t) descField_->setText(draft_.desc);
    });
    area_ = new TTextArea(L("Instructions in Markdown, or paste a whole SKILL.md"), kAreaMin);
    area_->setMono(true);
    area_->setText(draft_.text);
    area_->onChange([this](const QString& t) {
        // onBody() may change all three texts, so the copy shows which fields need the new value.
        const Draft before = draft_;
        onBody(draft_, t);
        if (draft_.text != t) area_->setText(draft_.text);
        if (draft_.name != before.name) nameField_->setText(draft_.name);
        if (draft_.desc != before.desc) descField_->setText(draft_.desc);
        sync();
    });
    col->addWidget(nameField_);
    col->addWidget(descField_);
    col->addWidget(area_);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, int(kRowTop), 0, 0);
    row->setSpacing(int(kRowGap));
    // A new skill has nothing to delete; delete_ then stays null and deleteButton() returns null.
    if (item) {
        delete_ = new DangerLink(L("Delete"), [this] { remove(); });
        row->addWidget(delete_);
    }
    row->addStretch(1);
    save_ = new Btn(L("Save"), BtnKind::primary);
    save_->setAction([this] { save(); });
    row->addWidget(save_);
    col->addLayout(row);
    content()->addWidget(stack);
    sync();
}

// Looks the record up on each call instead of keeping a copy, so save() and remove() work from the
// store's current state. The id "+skill" stands for a skill not stored yet.
std::optional<ExtItem> SkillEditor::edited() const {
    if (id_ == QLatin1String("+skill")) return std::nullopt;
    return ext_.item(id_);
}

// Needs save_ to exist. The description is optional here, which is why its handler does not call
// this.
void SkillEditor::sync() {
    save_->setBusy(busy_);
    save_->setDisabled(draft_.name.trimmed().isEmpty() || draft_.text.trimmed().isEmpty());
}

void SkillEditor::save() {
    if (busy_ || draft_.name.trimmed().isEmpty() || draft_.text.trimmed().isEmpty()) return;
    const auto item = edited();
    // An edited skill keeps its id and its switch state; a new one gets a fresh id and starts
    // enabled.
    const QString id = item ? item->id : ExtRecord::newId(QStringLiteral("my"));
    const QJsonObject body{
        {"kind", "skill"},
        {"enabled", item ? item->enabled : true},
        {"data", QJsonObject{{"name", draft_.name}, {"description", draft_.desc}, {"instructions", draft_.text}}},
    };
    // Set before runSave(), because a QCoro task starts at once and may clear busy_ again before
    // the call returns.
    busy_ = true;
    sync();
    runSave(id, body);
}

// The parameters are taken by value because references to the caller's locals would dangle once
// the coroutine suspends.
QCoro::Task<void> SkillEditor::runSave(QString id, QJsonObject body) {
    QPointer<SkillEditor> self(this);
    QPointer<ExtStore> ext(&ext_);
    QPointer<Store> store(&store_);
    bool ok = false;
    try {
        if (ext) co_await ext->put(id, body);
        ok = true;
    } catch (...) {
        if (store) store->notify(failureText(std::current_exception()), std::nullopt, false);
    }
    // The notice depends on the store alone, so it appears even if the sheet was closed during the
    // request.
    if (ok && store) store->notify(L("Saved"), std::nullopt, true);
    if (!self) co_return;
    if (ok) dismiss();
    // dismiss() may destroy the sheet, so self is tested again before any member is touched. After
    // a failure the sheet stays open with its draft, and clearing busy_ allows another try.
    if (!self) co_return;
    busy_ = false;
    sync();
}

void SkillEditor::remove() {
    if (const auto item = edited()) runRemove(item->id);
}

QCoro::Task<void> SkillEditor::runRemove(QString id) {
    QPointer<SkillEditor> self(this);
    QPointer<ExtStore> ext(&ext_);
    QPointer<Store> store(&store_);
    try {
        if (ext) co_await ext->remove(id);
    } catch (...) {
        if (store) store->notify(L("Could not save. Try again."), std::nullopt, false);
        // A failed delete leaves the sheet open.
        co_return;
    }
    if (self) self->dismiss();
}

}  // namespace tavlen
