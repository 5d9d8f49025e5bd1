#pragma once
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "model/branch_item.h"
#include "model/repo_item.h"

class QScrollArea;
class QStackedLayout;

namespace tavlen {

class Store;
class TField;
class Spinner;
class EmptyLine;
class PlainLabel;
class IconButton;
class PickerList;

// The sheet in which the user picks the repository, and the branch of it,
// that the agent works on. The repository step lists the user's
// repositories under a search field; a row's "Ветка" chip leads to the
// branch step. Picking closes the sheet at once; the opening goes on in the
// session and ends in a notice.
class RepoPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMinWidth = 380, kIdealWidth = 520, kMaxWidth = 640;
    static constexpr qreal kMinHeight = 460, kIdealHeight = 560;
    static constexpr qreal kPad = 20, kTitle = 17, kHeaderGap = 12, kStepGap = 10, kError = 13;
    static constexpr double kStepSeconds = 0.3;

    RepoPicker(Store& store, QWidget* parent = nullptr);

    // The repositories the search text lets through, in their order.
    static QList<RepoItem> filter(const QList<RepoItem>& repos, const QString& query);

    bool loading() const { return loading_; }
    bool inBranchStep() const { return picked_.has_value(); }
    PickerList* repoList() const { return repoList_; }
    PickerList* branchList() const { return branchList_; }
    TField* search() const { return search_; }
    IconButton* backButton() const { return back_; }
    QString titleText() const;
    // The status line under the search field: the error or empty-state text.
    QString statusText() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void load();
    // By value: the row it came from is rebuilt while it runs.
    void pickBranch(RepoItem repo);
    void open(const RepoItem& repo, const std::optional<QString>& branch);
    void back();
    void sync();
    void syncRepos();
    void syncBranches();
    void close();

    Store& store_;
    QList<RepoItem> repos_;
    QList<RepoItem> shown_;
    bool loading_ = true;
    std::optional<QString> failed_;
    QString query_;
    std::optional<RepoItem> picked_;
    QList<BranchItem> branches_;
    bool loadingBranches_ = false;
    int branchGeneration_ = 0;

    IconButton* back_;
    PlainLabel* title_;
    QStackedLayout* steps_;
    TField* search_;
    Spinner* spinner_;
    PlainLabel* error_;
    EmptyLine* empty_;
    PickerList* repoList_;
    Spinner* branchSpinner_;
    PickerList* branchList_;
};

}  // namespace tavlen
