#pragma once
#include <QString>
#include <QWidget>

class QScrollArea;

namespace tavlen {

class Store;
class Btn;
class TField;
class EmptyLine;
class PlainLabel;
class ChangesList;

// Where the user reviews the agent's staged work: every staged file with its
// kind and line counts, unfolding to its diff; one file or all of them can be
// dropped, and the rest committed with a typed or proposed message. After a
// commit a line names it above the emptied list. It follows the session
// live while it stays open.
class ChangesSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMinWidth = 420, kIdealWidth = 720, kMaxWidth = 900;
    static constexpr qreal kMinHeight = 480, kIdealHeight = 640;
    static constexpr qreal kPad = 20, kTitle = 17, kRepoFont = 12, kHeaderGap = 14;
    static constexpr qreal kSummary = 13.5, kCommitIcon = 18, kCommitText = 14;

    ChangesSheet(Store& store, QWidget* parent = nullptr);

    ChangesList* list() const { return list_; }
    TField* messageField() const { return field_; }
    Btn* commitButton() const { return commit_; }
    Btn* discardAllButton() const { return discardAll_; }
    QString message() const { return message_; }
    // "Коммит abc1234 отправлен в main", or empty when not shown.
    QString commitLine() const;
    bool showsEmptyState() const;
    // The commit line's text for a commit and branch.
    static QString commitLineText(const QString& sha, const QString& branch);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void sync();
    void syncButtons();
    void commit();
    void discardAll();
    void fillFromProposal();

    Store& store_;
    QString message_;
    bool proposalSeen_ = false;
    bool hadProposal_ = false;
    QString lastProposal_;

    PlainLabel* repoLine_;
    QWidget* commitRow_;
    PlainLabel* commitText_;
    EmptyLine* empty_;
    QWidget* emptyBox_;
    QScrollArea* scroll_;
    PlainLabel* summary_;
    ChangesList* list_;
    QWidget* commitArea_;
    TField* field_;
    Btn* commit_;
    Btn* discardAll_;
};

}  // namespace tavlen
