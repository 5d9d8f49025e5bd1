/*
 * Lets the user choose a repository, or one branch of it, and hands the choice to the session. Two
 * steps share one stacked layout, and picked_ decides which is in front: the repository list while
 * it is unset, that repository's branches once it is set. The two loads run as detached coroutines
 * that write their result into plain fields and then call a sync method, which rebuilds the
 * widgets from those fields. Session changes go through the same sync, so the checked rows follow
 * the repository that is open.
 */
#include "agent/repo_picker.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "agent/agent_failure.h"
#include "agent/picker_list.h"
#include "agent/session_watch.h"
#include "design/a11y.h"
#include "design/empty_line.h"
#include "design/fonts.h"
#include "design/icon_button.h"
#include "design/plain_label.h"
#include "design/plain_scroll.h"
#include "design/show.h"
#include "design/spinner.h"
#include "design/t.h"
#include "design/t_field.h"
#include "engine/workspace.h"
#include "service/github_error.h"
#include "state/store.h"

namespace tavlen {

namespace {
// The stretch below the content takes the spare height, so a short list stays at the top of the
// viewport instead of being pulled apart.
QScrollArea* pickerScroll(QWidget* content) {
    auto* scroll = new PlainScroll;
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    content->setAutoFillBackground(false);
    auto* holder = new QWidget;
    auto* lay = new QVBoxLayout(holder);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(content);
    lay->addStretch(1);
    // QScrollArea::setWidget turns autoFillBackground on for the widget it takes, so the flag on
    // the holder has to be cleared after this call, not before.
    scroll->setWidget(holder);
    // The scroll area fills what it holds; the sheet's card shows through.
    holder->setAutoFillBackground(false);
    return scroll;
}

QString fullName(const QString& owner, const QString& name) {
    return owner + u'/' + name;
}
}  // namespace

RepoPicker::RepoPicker(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    // The sheet layer sizes the sheet between its least and ideal sizes,
    // within the window.
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(int(kPad), int(kPad), int(kPad), int(kPad));
    lay->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    back_ =
        new IconButton(Ph::caretLeft, 32, 16, PhWeight::regular, T::muted, QStringLiteral("Назад"), [this] { back(); });
    header->addWidget(back_);
    QFont titleFont = Font::inter(kTitle, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    title_ = new PlainLabel(QString(), titleFont, T::fg);
    // With the horizontal policy ignored, a long repository name cannot widen the sheet; the title
    // takes just the width that its stretch gives it.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    A11y::mark(title_, QAccessible::Heading);
    header->addWidget(title_, 1);
    header->addWidget(
        new IconButton(Ph::x, 32, 16, PhWeight::regular, T::muted, QStringLiteral("Закрыть"), [this] { close(); }));
    lay->addLayout(header);
    lay->addSpacing(int(kHeaderGap));

    auto* stepsBox = new QWidget;
    steps_ = new QStackedLayout(stepsBox);
    lay->addWidget(stepsBox, 1);

    auto* repoStep = new QWidget;
    auto* rs = new QVBoxLayout(repoStep);
    rs->setContentsMargins(0, 0, 0, 0);
    rs->setSpacing(int(kStepGap));
    search_ = new TField;
    search_->setPlaceholder(QStringLiteral("Найти репозиторий"));
    // Typing filters the list already loaded; no request is sent for a keystroke.
    search_->onChange([this](const QString& text) {
        query_ = text;
        syncRepos();
    });
    rs->addWidget(search_);
    spinner_ = new Spinner;
    rs->addWidget(spinner_);
    error_ = new PlainLabel(QString(), Font::inter(kError), T::danger, true);
    error_->setOutsideWords();
    A11y::mark(error_, QAccessible::AlertMessage);
    rs->addWidget(error_);
    empty_ = new EmptyLine(QString());
    rs->addWidget(empty_);
    repoList_ = new PickerList;
    A11y::mark(repoList_, QAccessible::List, QStringLiteral("Репозитории"));
    // syncRepos sets shown_ and the rows together, so a row index reads shown_ directly. Passing
    // nullopt makes open() take the default branch.
    repoList_->onPick([this](int i) {
        if (i < shown_.size()) open(shown_[i], std::nullopt);
    });
    repoList_->onChip([this](int i) {
        if (i < shown_.size()) pickBranch(shown_[i]);
    });
    rs->addWidget(pickerScroll(repoList_), 1);
    steps_->addWidget(repoStep);

    auto* branchStep = new QWidget;
    auto* bs = new QVBoxLayout(branchStep);
    bs->setContentsMargins(0, 0, 0, 0);
    bs->setSpacing(int(kStepGap));
    branchSpinner_ = new Spinner;
    bs->addWidget(branchSpinner_);
    branchList_ = new PickerList;
    A11y::mark(branchList_, QAccessible::List, QStringLiteral("Ветки"));
    // A branch item does not say which repository it belongs to, so the pick needs picked_ as
    // well.
    branchList_->onPick([this](int i) {
        if (picked_ && i < branches_.size()) open(*picked_, branches_[i].name);
    });
    bs->addWidget(pickerScroll(branchList_), 1);
    steps_->addWidget(branchStep);

    // From here on sync() may run, and it touches the widgets of both steps, so all of them have
    // to exist by now.
    watchSession(store_.workspace(), this, [this] { sync(); });
    sync();
    load();
}

// Matches the trimmed, lower-cased query as a substring of "owner/name" or of the description. "
// Acme/F " becomes "acme/f" and finds acme/FooBar, since the slash is part of the searched text. A
// blank query returns the list unchanged.
QList<RepoItem> RepoPicker::filter(const QList<RepoItem>& repos, const QString& query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return repos;
    QList<RepoItem> out;
    for (const auto& r : repos)
        if (fullName(r.owner, r.name).toLower().contains(q) || r.description.toLower().contains(q)) out.append(r);
    return out;
}

QString RepoPicker::titleText() const {
    return picked_ ? picked_->name + QStringLiteral(": ветка") : QStringLiteral("Репозиторий");
}

// Asks isHidden() rather than isVisible(), which would also be false for as long as the sheet
// around the labels is not on screen. The error goes before the empty text.
QString RepoPicker::statusText() const {
    if (!error_->isHidden()) return error_->text();
    if (!empty_->isHidden()) return empty_->text();
    return {};
}

void RepoPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), T::card());
}

void RepoPicker::load() {
    loading_ = true;
    syncRepos();
    QPointer<RepoPicker> self(this);
    QPointer<Workspace> session(&store_.workspace());
    // The pointers are passed as parameters, not captured: the lambda object dies at the end of
    // this statement, while parameters are copied into the coroutine's frame and last as long as
    // it does.
    [](QPointer<RepoPicker> self, QPointer<Workspace> session) -> QCoro::Task<void> {
        QList<RepoItem> list;
        std::optional<QString> failure;
        // C++ allows no co_await inside a catch handler, so a 401 is just noted there and the
        // status refresh waits until the handler is left.
        bool refused = false;
        try {
            if (!session) co_return;
            list = co_await session->repositories();
        } catch (const GitHubError& e) {
            failure = e.errorDescription();
            refused = e.status == 401;
        } catch (...) {
            failure = agentFailureText(std::current_exception());
        }
        // A refused token: the chip learns that GitHub is gone before the text shows.
        if (refused && session) co_await session->refreshStatus();
        // The sheet may have been destroyed during either await above, so it is tested here before
        // its fields are written.
        if (!self) co_return;
        if (failure) {
            self->failed_ = failure;
        } else {
            self->repos_ = list;
            self->failed_.reset();
        }
        self->loading_ = false;
        self->syncRepos();
    }(self, session);
}

// Shows the branch step at once with an empty list and a spinner, then fills it when the reply
// comes.
void RepoPicker::pickBranch(RepoItem repo) {
    picked_ = repo;
    branches_.clear();
    loadingBranches_ = true;
    // Each visit to the step gets its own number. If picking A gives 1 and going back makes it 2,
    // A's late reply still carries 1 and cannot fill the list of whatever was picked next.
    const int generation = ++branchGeneration_;
    sync();
    branchList_->setFocus();
    QPointer<RepoPicker> self(this);
    QPointer<Store> store(&store_);
    [](QPointer<RepoPicker> self, QPointer<Store> store, RepoItem repo, int generation) -> QCoro::Task<void> {
        QList<BranchItem> list;
        try {
            if (!store) co_return;
            list = co_await store->workspace().branches(repo);
        } catch (...) {
            const QString text = agentFailureText(std::current_exception());
            // The notice is given even when the user has left the step; the generation guards just
            // the spinner and the list.
            if (store) store->notify(QStringLiteral("Не получилось"), text, false);
            if (self && self->branchGeneration_ == generation) {
                self->loadingBranches_ = false;
                self->syncBranches();
            }
            co_return;
        }
        // A reply for a repository the user has since left is dropped.
        if (!self || self->branchGeneration_ != generation) co_return;
        self->branches_ = list;
        self->loadingBranches_ = false;
        self->syncBranches();
    }(self, store, repo, generation);
}

// Raising the generation cuts off a branch load still under way. loadingBranches_ may stay true,
// which does not show here, and the next pickBranch sets it anew.
void RepoPicker::back() {
    picked_.reset();
    ++branchGeneration_;
    sync();
    search_->setFocus();
}

void RepoPicker::close() {
    if (Show* show = Show::of(this)) show->closeSheet(this);
}

void RepoPicker::open(const RepoItem& repo, const std::optional<QString>& branch) {
    // repo can refer into shown_ or picked_, which belong to this sheet, so what the opening needs
    // is copied before close(). With no branch given and a default of "main", the selection is
    // "main" for both.
    const RepoSel sel{repo.owner, repo.name, branch.value_or(repo.defaultBranch), repo.defaultBranch};
    QPointer<Store> store(&store_);
    close();
    // The opening outlives the sheet and reports its end by a notice.
    [](QPointer<Store> store, RepoSel sel) -> QCoro::Task<void> {
        if (!store) co_return;
        // treeError() is read after this await, since it is the result of the opening that decides
        // between the two notices.
        co_await store->workspace().open(sel);
        if (!store) co_return;
        if (const auto error = store->workspace().treeError())
            store->notify(*error, std::nullopt, false);
        else
            store->notify(QStringLiteral("Открыт ") + fullName(sel.owner, sel.name), std::nullopt, true);
    }(store, sel);
}

void RepoPicker::sync() {
    back_->setVisible(picked_.has_value());
    // sync() runs on every watched session change; comparing first keeps a screen reader from
    // hearing an unchanged title again.
    if (const QString title = titleText(); title != title_->text()) {
        title_->setText(title);
        // The dialog around is named by this title: a reader hears the step.
        for (QWidget* p = parentWidget(); p; p = p->parentWidget())
            if (dynamic_cast<ReaderText*>(p)) {
                ReaderText::changed(p);
                break;
            }
    }
    steps_->setCurrentIndex(picked_ ? 1 : 0);
    syncRepos();
    syncBranches();
}

// Derives the whole repository step from loading_, failed_, repos_ and query_, so it can be called
// after a change to any of them.
void RepoPicker::syncRepos() {
    shown_ = filter(repos_, query_);
    spinner_->setVisible(loading_);
    // The old state is read before the label changes; otherwise there would be nothing to compare
    // with when deciding whether to speak.
    const bool wasShown = !error_->isHidden();
    const QString wasText = error_->text();
    error_->setVisible(!loading_ && failed_.has_value());
    if (failed_) error_->setText(*failed_);
    // A failure is an alert, spoken when it comes or changes.
    if (!error_->isHidden() && (!wasShown || wasText != error_->text())) A11y::announce(error_);
    // The empty line needs a load that ended without failure, so it never stands beside the
    // spinner or the error.
    const bool noRows = !loading_ && !failed_ && shown_.isEmpty();
    empty_->setVisible(noRows);
    if (noRows)
        empty_->setText(repos_.isEmpty() ? QStringLiteral("У токена нет репозиториев")
                                         : QStringLiteral("Ничего не найдено"));
    const auto open = store_.workspace().repo();
    QList<PickerList::Row> rows;
    for (const auto& r : shown_) {
        PickerList::Row row;
        row.icon = r.isPrivate ? Ph::lockKey : Ph::folderSimple;
        row.title = fullName(r.owner, r.name);
        row.description = r.description;
        row.checked = open && fullName(open->owner, open->name) == row.title;
        row.chip = true;
        rows.append(row);
    }
    repoList_->setRows(rows);
}

void RepoPicker::syncBranches() {
    branchSpinner_->setVisible(loadingBranches_);
    QList<PickerList::Row> rows;
    if (picked_) {
        const auto open = store_.workspace().repo();
        // A branch is checked only if its repository is the open one too: with "main" open in
        // acme/a, the "main" of acme/b stays unchecked.
        const bool same = open && fullName(open->owner, open->name) == fullName(picked_->owner, picked_->name);
        for (const BranchItem& b : branches_) {
            PickerList::Row row;
            row.icon = Ph::gitBranch;
            row.title = b.name;
            row.mono = true;
            row.badge = b.name == picked_->defaultBranch;
            row.checked = same && open->branch == b.name;
            rows.append(row);
        }
    }
    branchList_->setRows(rows);
}

}  // namespace tavlen
