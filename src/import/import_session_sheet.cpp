/*
 * Collects session files from a drop, a file dialog or the list of sessions found on this
 * computer, and sends all three through run to the store. Two coroutines do the waiting: loadLocal
 * fills the list after construction, and runImport awaits the store, then clears the sheet's flag
 * if anything was stored. Both hold the sheet by a guarded pointer, since it can be deleted while
 * they wait. The busy flag keeps the sheet to one import at a time, and setBusy passes it to the
 * drop zone and the import button.
 */
#include "import/import_session_sheet.h"

#include <QCoroFuture>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "design/a11y.h"
#include "design/btn.h"
#include "design/file_picker.h"
#include "design/fonts.h"
#include "design/plain_label.h"
#include "design/plain_scroll.h"
#include "design/sheet_layer.h"
#include "design/t.h"
#include "engine/session_importer.h"
#include "import/drop_zone.h"
#include "import/folder_card.h"
#include "import/session_list.h"
#include "service/clock.h"
#include "service/translation.h"
#include "design/icon_button.h"
#include "state/store.h"

namespace tavlen {
namespace {

// The texts are UTF-8, and one pattern holds an ellipsis outside ASCII, so the constructor
// converts them with fromUtf8.
struct FolderRow {
    const char* agent;
    const char* folder;
    const char* pattern;
};
constexpr FolderRow kFolders[] = {
    {"Claude Code", "~/.claude/projects", "<project>/<session>.jsonl"},
    {"Codex CLI", "~/.codex/sessions", "YYYY/MM/DD/rollout-….jsonl"},
};

const char* const kDeepSeekHelp =
    "DeepSeek web chat → Settings → Data → Export: conversations.json (all chats at once). "
    "A JSON with messages from any agent or harness works too.";

// A column of children inside a 1-pixel rounded outline in T.line.
class OutlinedBox : public QWidget {
public:
    explicit OutlinedBox(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(T::line(), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// What the sheet lists in demonstration mode, where nothing is read from disk.
QList<SessionImporter::Found> demoSessions() {
    // One reading of the clock dates all the entries: an hour, two days and nine days back.
    const QDateTime now = Clock::now();
    const QString home = QDir::homePath();
    return {
        {QUrl::fromLocalFile(home + "/.claude/projects/-home-demo-tavlen/4f1c.jsonl"), "Claude Code",
         "/home/demo/tavlen", now.addSecs(-3600), 482'113},
        {QUrl::fromLocalFile(home + "/.codex/sessions/2026/12/01/rollout-1.jsonl"), "Codex", "", now.addDays(-2),
         1'204'551},
        {QUrl::fromLocalFile(home + "/.claude/projects/-home-demo-notes/9a0b.jsonl"), "Claude Code", "/home/demo/notes",
         now.addDays(-9), 38'201},
    };
}

}  // namespace

ImportSessionSheet::ImportSessionSheet(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(int(kPad), int(kPad), int(kPad), int(kPad));
    lay->setSpacing(0);

    auto* header = new QHBoxLayout;
    QFont titleFont = Font::inter(17, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    auto* title = new PlainLabel(L("Import a session"), titleFont, T::fg);
    A11y::mark(title, QAccessible::Heading);
    header->addWidget(title);
    header->addStretch(1);
    // Closing only clears the store's flag; the sheet does not hide or delete itself here.
    close_ =
        new IconButton(Ph::x, 32, 16, PhWeight::regular, T::muted, L("Close"), [this] { store_.setShowImport(false); });
    header->addWidget(close_);
    lay->addLayout(header);

    lay->addSpacing(6);
    description_ = new PlainLabel(
        L("Continue a conversation from Claude Code, Codex or DeepSeek here: messages and tool calls come along."),
        Font::inter(13.5), T::muted, true);
    description_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    lay->addWidget(description_);

    // Only the column scrolls; the header and the description stay.
    scroll_ = new PlainScroll;
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 18, 0, 0);
    col->setSpacing(16);

    drop_ = new DropZone;
    connect(drop_, &QAbstractButton::clicked, this, [this] { pick(); });
    // The zone reports drops during an import too; run is what turns them away.
    drop_->onDrop([this](QList<QUrl> urls) { run(std::move(urls)); });
    col->addWidget(drop_);

    localSection_ = new QWidget;
    auto* local = new QVBoxLayout(localSection_);
    local->setContentsMargins(0, 0, 0, 0);
    local->setSpacing(8);
    auto* localHead = new QHBoxLayout;
    localHead->addWidget(
        new PlainLabel(QStringLiteral("Сессии на этом компьютере"), Font::inter(12, QFont::Medium), T::muted));
    localHead->addStretch(1);
    // Made without a title, because syncLocal writes it along with the count.
    importBtn_ = new Btn(QString(), BtnKind::primary);
    importBtn_->setSmall(true);
    importBtn_->setAction([this] {
        // The picks are copied into a list, so later changes to the selection do not touch a
        // running import. A set has no order, so the files are handed on in no particular one.
        const QSet<QUrl>& picked = list_->picked();
        run(QList<QUrl>(picked.begin(), picked.end()));
    });
    localHead->addWidget(importBtn_);
    local->addLayout(localHead);
    list_ = new SessionList;
    list_->onPicked([this] { syncLocal(); });
    local->addWidget(list_);
    col->addWidget(localSection_);

    auto* where = new QVBoxLayout;
    where->setSpacing(6);
    where->addWidget(new PlainLabel(L("Where the sessions are"), Font::inter(12, QFont::Medium), T::muted));
    for (const FolderRow& row : kFolders) {
        auto* card = new FolderCard(QString::fromUtf8(row.agent), QString::fromUtf8(row.folder),
                                    QString::fromUtf8(row.pattern), [this](const QString& path) { store_.copy(path); });
        cards_.append(card);
        where->addWidget(card);
    }
    // DeepSeek gets a box of text instead of a FolderCard: its chats come from an exported file,
    // so there is no folder to copy.
    auto* deepSeek = new OutlinedBox;
    auto* ds = new QVBoxLayout(deepSeek);
    ds->setContentsMargins(12, 8, 12, 8);
    ds->setSpacing(1);
    ds->addWidget(new PlainLabel(QStringLiteral("DeepSeek"), Font::inter(13, QFont::Medium), T::fg));
    ds->addWidget(new PlainLabel(L(kDeepSeekHelp), Font::inter(11.5), T::muted, true));
    where->addWidget(deepSeek);
    where->addSpacing(4);
    where->addWidget(
        new PlainLabel(L("Importing the same session again updates its chat."), Font::inter(11.5), T::muted, true));
    col->addLayout(where);
    col->addStretch(1);
    scroll_->setWidget(column);
    // The scroll area fills its widget by default; the column shows the card.
    column->setAutoFillBackground(false);
    // The stretch gives the scroll area all the height that the header and description leave.
    lay->addWidget(scroll_, 1);

    // Both calls use the list, the section and the import button, so they come after all the
    // widgets are made. The first hides the still empty section at once. In demonstration mode
    // loadLocal has nothing to wait for and fills the list before the constructor returns.
    syncLocal();
    loadLocal(QPointer<ImportSessionSheet>(this));
}

// The pointer is copied into the coroutine and turns null when the sheet is deleted, so after the
// wait the sheet is reached through self alone.
QCoro::Task<void> ImportSessionSheet::loadLocal(QPointer<ImportSessionSheet> self) {
    QList<SessionImporter::Found> found;
    if (Store::demoMode())
        found = demoSessions();
    else {
        // The search is started first: no lambda is made inside the wait.
        QFuture<QList<SessionImporter::Found>> search =
            QtConcurrent::run([] { return SessionImporter::local(kLocalLimit); });
        // The search runs on a pool thread, and the coroutine resumes on the thread that started
        // it, where widgets may be touched.
        found = co_await std::move(search);
    }
    // A sheet closed before the search ended keeps nothing of it.
    if (!self) co_return;
    self->list_->setSessions(found);
    self->syncLocal();
}

QFileDialog* ImportSessionSheet::picker() const {
    return picker_;
}

// Works everything out afresh from the list and busy_, so it can be called after a change to
// either, however often.
void ImportSessionSheet::syncLocal() {
    // The section is left out while nothing was found, with no empty text.
    localSection_->setVisible(!list_->rows().isEmpty());
    const qsizetype n = list_->picked().size();
    // With three sessions picked the button ends in "3"; with none it is hidden, so a count of 0
    // is not seen.
    importBtn_->setVisible(n > 0);
    importBtn_->setTitle(QStringLiteral("Импортировать: ") + QString::number(n));
    importBtn_->setBusy(busy_);
}

// busy_ is stored first because syncLocal reads it for the import button.
void ImportSessionSheet::setBusy(bool on) {
    busy_ = on;
    drop_->setBusy(on);
    syncLocal();
}

void ImportSessionSheet::pick() {
    // One dialog at a time, and none over a running import.
    if (busy_ || picker_) return;
    auto* dialog = new FilePicker(this, L("Choose session files"), FilePicker::Takes::filesAndFolders);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog starts with the first filter; the last one admits a file of any name.
    dialog->setNameFilters({QStringLiteral("*.jsonl *.json *.ndjson"), QStringLiteral("*.txt"), QStringLiteral("*")});
    dialog->setDirectory(QDir::homePath());
    connect(dialog, &FilePicker::picked, this, [this](const QList<QUrl>& urls) { run(urls); });
    picker_ = dialog;
    // Returns at once. The choice arrives later through picked, and that connection ends with the
    // sheet.
    dialog->open();
}

void ImportSessionSheet::run(QList<QUrl> urls) {
    // The common gate for drops, the dialog and the list: an empty choice or a second import goes
    // no further.
    if (urls.isEmpty() || busy_) return;
    // Has to come before runImport, which runs straight away up to its first real wait. If the
    // store finished without waiting, setting the flag afterwards would leave the sheet busy for
    // good.
    setBusy(true);
    runImport(QPointer<ImportSessionSheet>(this), &store_, std::move(urls));
}

QCoro::Task<void> ImportSessionSheet::runImport(QPointer<ImportSessionSheet> self, QPointer<Store> store,
                                                QList<QUrl> urls) {
    // The import belongs to the store and finishes even if the sheet goes.
    if (!store) co_return;
    const int stored = co_await store->importSessions(std::move(urls));
    if (!self || !store) co_return;
    // Clears the busy state whatever the result, so after a count of 0 the sheet stays open and
    // ready for another try. It comes before the store's flag is cleared, since that may take the
    // sheet away; self is not used after that.
    self->setBusy(false);
    if (stored >= 1) store->setShowImport(false);
}

void ImportSessionSheet::resizeEvent(QResizeEvent* e) {
    // The description keeps every line it wraps to; only the column below scrolls.
    description_->setMinimumHeight(description_->heightForWidth(width() - int(2 * kPad)));
    QWidget::resizeEvent(e);
}

void ImportSessionSheet::paintEvent(QPaintEvent*) {
    SheetLayer::paintCard(this);
}

}  // namespace tavlen
