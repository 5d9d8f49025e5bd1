/*
 * Builds the sheet in which staged changes are looked through, discarded or committed, and keeps
 * it in step with the session. The session watch calls sync, which refills the widgets and shows
 * either the list with the commit area or the empty state, with the last commit's line if there is
 * one. A finished diff goes straight to the list, and typing or a change of the running state
 * touches only the buttons. message_ mirrors the field and is what commit sends; it is cleared
 * only after a commit succeeds.
 */
#include "agent/changes_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "agent/changes_list.h"
#include "agent/commit_staged.h"
#include "agent/session_watch.h"
#include "design/a11y.h"
#include "design/btn.h"
#include "design/empty_line.h"
#include "design/flow_layout.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/icon_button.h"
#include "design/plain_label.h"
#include "design/plain_scroll.h"
#include "design/show.h"
#include "design/t.h"
#include "design/t_field.h"
#include "engine/workspace.h"
#include "state/store.h"

namespace tavlen {

namespace {

// The filled check of the commit line.
class CommitMark : public QWidget {
public:
    explicit CommitMark(qreal side, QWidget* parent = nullptr) : QWidget(parent), side_(side) {
        setFixedSize(int(side), int(side));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Icon::paint(p, QRectF(0, 0, side_, side_), Ph::checkCircle, PhWeight::fill, T::success());
    }

private:
    qreal side_;
};

// Without a repository the bare word for a branch stands in, so that the commit line still reads
// as a sentence.
QString branchOrWord(const Workspace& ws) {
    const auto repo = ws.repo();
    return repo ? repo->branch : QStringLiteral("ветку");
}

}  // namespace

ChangesSheet::ChangesSheet(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    // The sheet layer sizes the sheet between its least and ideal sizes,
    // within the window.
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(int(kPad), int(kPad), int(kPad), int(kPad));
    lay->setSpacing(0);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    QFont titleFont = Font::inter(kTitle, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    auto* title = new PlainLabel(QStringLiteral("Изменения"), titleFont, T::fg);
    A11y::mark(title, QAccessible::Heading);
    titles->addWidget(title);
    repoLine_ = new PlainLabel(QString(), Font::mono(kRepoFont), T::muted);
    // The ignored width keeps a long repository or branch name from widening the sheet.
    repoLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(repoLine_);
    header->addLayout(titles, 1);
    header->addWidget(new IconButton(Ph::x, 32, 16, PhWeight::regular, T::muted, QStringLiteral("Закрыть"), [this] {
        if (Show* show = Show::of(this)) show->closeSheet(this);
    }));
    header->setAlignment(Qt::AlignVCenter);
    lay->addLayout(header);
    lay->addSpacing(int(kHeaderGap));

    commitRow_ = new QWidget;
    auto* cr = new QHBoxLayout(commitRow_);
    cr->setContentsMargins(0, 8, 0, 8);
    cr->setSpacing(8);
    cr->addWidget(new CommitMark(kCommitIcon));
    commitText_ = new PlainLabel(QString(), Font::inter(kCommitText), T::fg);
    cr->addWidget(commitText_, 1);
    lay->addWidget(commitRow_);

    emptyBox_ = new QWidget;
    auto* eb = new QVBoxLayout(emptyBox_);
    eb->setContentsMargins(0, 0, 0, 0);
    empty_ = new EmptyLine(QStringLiteral("Агент ещё ничего не менял"));
    eb->addWidget(empty_);
    // Keeps the line at the top of the space the list would otherwise take.
    eb->addStretch(1);
    lay->addWidget(emptyBox_, 1);

    scroll_ = new PlainScroll;
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(int(ChangesList::kSpacing));
    summary_ = new PlainLabel(QString(), Font::inter(kSummary), T::muted, true);
    summary_->setContentsMargins(0, 0, 0, 4);
    col->addWidget(summary_);
    list_ = new ChangesList;
    // The session is looked up at the time of the click, not captured when the sheet is built.
    list_->onDiscard([this](const QString& path) { store_.workspace().discard(path); });
    col->addWidget(list_);
    // Takes the spare height, so a few cards stay at the top.
    col->addStretch(1);
    scroll_->setWidget(column);
    // The scroll area fills what it holds; the sheet's card shows through.
    column->setAutoFillBackground(false);
    lay->addWidget(scroll_, 1);

    commitArea_ = new QWidget;
    auto* ca = new QVBoxLayout(commitArea_);
    ca->setContentsMargins(0, 12, 0, 0);
    ca->setSpacing(10);
    field_ = new TField;
    field_->setPlaceholder(QStringLiteral("Сообщение коммита"));
    // Edits are copied to message_, which decides whether the commit button is enabled.
    field_->onChange([this](const QString& text) {
        message_ = text;
        syncButtons();
    });
    field_->onSubmit([this] { commit(); });
    ca->addWidget(field_);
    // In a narrow sheet the second button goes under the first rather than
    // either being cut.
    auto* buttonRow = new QWidget;
    auto* buttons = new FlowLayout(buttonRow, 8, Qt::AlignLeft, FlowLayout::Wide::fit);
    commit_ = new Btn(QStringLiteral("Принять и закоммитить"), BtnKind::primary);
    commit_->setIcon(Ph::gitCommit);
    commit_->setAction([this] { commit(); });
    buttons->addWidget(commit_);
    discardAll_ = new Btn(QStringLiteral("Отменить все"), BtnKind::ghost);
    discardAll_->setAction([this] { discardAll(); });
    buttons->addWidget(discardAll_);
    ca->addWidget(buttonRow);
    lay->addWidget(commitArea_);

    // The watch reports later changes only through sync, so the constructor also fills the sheet
    // once itself at the end.
    watchSession(store_.workspace(), this, [this] { sync(); });
    // The list is the connection's context, so the connection ends with it. One arriving diff
    // updates one card instead of running a whole sync.
    connect(&store_.workspace(), &Workspace::diffReady, list_,
            [this](const QString& path) { list_->diffArrived(store_.workspace(), path); });
    connect(&store_, &Store::runningChanged, this, &ChangesSheet::syncButtons);
    fillFromProposal();
    sync();
}

QString ChangesSheet::commitLineText(const QString& sha, const QString& branch) {
    // Shows the first seven characters: 0123456789 becomes 0123456, and a shorter id is shown
    // whole.
    return QStringLiteral("Коммит ") + sha.left(7) + QStringLiteral(" отправлен в ") + branch;
}

QString ChangesSheet::commitLine() const {
    // isHidden reads the row's own flag, so the answer is right even before the sheet is on
    // screen, when isVisible would be false.
    return commitRow_->isHidden() ? QString() : commitText_->text();
}

bool ChangesSheet::showsEmptyState() const {
    return !emptyBox_->isHidden();
}

void ChangesSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), T::card());
}

void ChangesSheet::fillFromProposal() {
    const auto proposal = store_.workspace().proposal();
    // The separator keeps different pairs apart: without it, "ab" with "c" and "a" with "bc" would
    // give the same key.
    const QString key = proposal ? proposal->message + u'\x1f' + proposal->summary : QString();
    const bool changed = !proposalSeen_ || proposal.has_value() != hadProposal_ || key != lastProposal_;
    // Recorded even when the field is not filled. A proposal that came while the user had text is
    // thus not put in later when the field is emptied, and one the user erased does not return at
    // the next sync.
    proposalSeen_ = true;
    hadProposal_ = proposal.has_value();
    lastProposal_ = key;
    // A typed message is never replaced; an empty one takes a new proposal.
    if (changed && proposal && message_.isEmpty()) {
        // Both are set, because commit reads message_ and not the field.
        message_ = proposal->message;
        field_->setText(message_);
    }
}

void ChangesSheet::sync() {
    const Workspace& ws = store_.workspace();
    fillFromProposal();
    const auto repo = ws.repo();
    repoLine_->setVisible(repo.has_value());
    if (repo) repoLine_->setText(repo->owner + u'/' + repo->name + QStringLiteral(" · ") + repo->branch);
    const QList<Change> changes = ws.changes();
    const bool staged = !changes.isEmpty();
    const auto last = ws.lastCommit();
    // Newly staged changes hide the last commit's line. With nothing staged it stands above the
    // empty state, which shows as well.
    commitRow_->setVisible(last.has_value() && !staged);
    if (last) commitText_->setText(commitLineText(last->sha, branchOrWord(ws)));
    emptyBox_->setVisible(!staged);
    scroll_->setVisible(staged);
    commitArea_->setVisible(staged);
    const auto proposal = ws.proposal();
    // The proposal is tested before it is read, since it may be absent. Its old text can stay in
    // the label, which is then hidden.
    summary_->setVisible(staged && proposal && !proposal->summary.isEmpty());
    if (proposal) summary_->setText(proposal->summary);
    list_->setChanges(ws, changes);
    // Runs last, after fillFromProposal may have put in a message that enables the commit button.
    syncButtons();
}

void ChangesSheet::syncButtons() {
    const bool committing = store_.workspace().committing();
    commit_->setBusy(committing);
    // An agent turn may still be staging: nothing is committed under it.
    commit_->setDisabled(message_.trimmed().isEmpty() || store_.running());
}

void ChangesSheet::commit() {
    Workspace& ws = store_.workspace();
    // One commit of one staged list at a time, and none while the agent works.
    if (ws.committing() || store_.running()) return;
    // The sheet can be closed while the commit is under way, so the coroutine holds guarded
    // pointers that turn null instead of dangling.
    QPointer<ChangesSheet> self(this);
    QPointer<Store> store(&store_);
    // The lambda captures nothing and takes its values as parameters: a coroutine copies its
    // parameters into its frame, while captures would die with this temporary lambda at the first
    // suspension. The message is copied too, so edits made during the commit do not alter what is
    // sent.
    [](QPointer<ChangesSheet> self, QPointer<Store> store, QString message) -> QCoro::Task<void> {
        QCoro::Task<bool> commit = commitStaged(store, message);
        const bool done = co_await std::move(commit);
        // After a failure the message stays in the field for another try.
        if (!done || !self) co_return;
        self->message_.clear();
        self->field_->setText(QString());
        self->syncButtons();
    }(self, store, message_);
}

void ChangesSheet::discardAll() {
    // The answer comes later, so the session is held by a guarded pointer: the changes dropped are
    // those of the session the question was asked about, even if the store has moved to another.
    QPointer<Workspace> session(&store_.workspace());
    store_.confirm(QStringLiteral("Отменить все изменения?"),
                   QStringLiteral("Правки агента будут удалены, в репозитории ничего не изменится."),
                   QStringLiteral("Отменить"), true, [session] {
                       if (!session) return;
                       session->setChanges({});
                       // The proposal goes too, as its message and summary belong to the changes
                       // just dropped.
                       session->setProposal(std::nullopt);
                   });
}

}  // namespace tavlen
