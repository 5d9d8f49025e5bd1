#pragma once
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "agent/diff_text.h"
#include "design/anim.h"
#include "design/ph.h"
#include "model/tool_step.h"

class QPainter;
class QWidget;

namespace tavlen {
class MdTextFlow;
class Store;

// The agent's tool calls under an answer: one line per step with its status
// mark, the tool's verb, its label, the line counts of a changed file and a
// chevron when the step can unfold to its diff or output. A finished answer
// with many steps folds to its last four behind an "Ещё …" button. A
// finished "propose_commit" step carries the proposal card under its line.
//
// Painted and hit-tested by the view that hosts it (the transcript), in
// coordinates relative to the list's top-left corner. Its state (folded,
// which steps are open, hover, the scroll of an open box) is kept here, and
// the host keeps this object per message. Unfolding eases on the window's
// animation clock; while it runs `needsLayout` asks the host to lay out
// again each frame.
class ToolStepsView {
public:
    static constexpr qreal kSpacing = 4;
    static constexpr qreal kRowHeight = 32;
    static constexpr qreal kRowPadding = 10;
    static constexpr qreal kRowRadius = 10;
    static constexpr qreal kRowGap = 8;
    static constexpr qreal kMarkWidth = 16;
    static constexpr qreal kIconSize = 14;
    static constexpr qreal kVerbSize = 13;
    static constexpr qreal kLabelSize = 12;
    static constexpr qreal kCountSize = 11.5;
    static constexpr qreal kChevronSize = 11;
    static constexpr qreal kBoxGap = 6;
    static constexpr qreal kBoxMaxHeight = 260;
    static constexpr qreal kBoxPadding = 10;
    static constexpr qreal kBoxRadius = 8;
    static constexpr qreal kBoxTextSize = 11.5;
    static constexpr int kOutputChars = 6000;
    static constexpr int kDiffLines = 200;
    static constexpr int kFoldFrom = 7;
    static constexpr int kFoldedRows = 4;
    static constexpr qreal kMoreSize = 12.5;
    static constexpr qreal kMorePadding = 4;
    static constexpr qreal kMoreGap = 6;
    static constexpr double kUnfoldSeconds = 0.25;
    static constexpr double kExpandSeconds = 0.3;

    explicit ToolStepsView(QWidget* host = nullptr);
    ~ToolStepsView();
    ToolStepsView(const ToolStepsView&) = delete;
    ToolStepsView& operator=(const ToolStepsView&) = delete;

    // The Store whose session the proposal card shows and commits.
    void setStore(Store* store) { store_ = store; }
    // The steps of the message and whether it still streams.
    void set(const QList<ToolStep>& steps, bool streaming);
    // Lays the list out for `width`; returns the height.
    qreal layout(qreal width);
    qreal height() const { return height_; }
    // True while an unfold runs, once more when it has landed, and when the
    // session changed what a card shows.
    bool needsLayout() const;
    // While the list changes its height after the user unfolded it or
    // opened or closed a step: the host keeps what was pressed where it is on
    // screen, and the content grows or shrinks below it, instead of following
    // the end of the transcript.
    bool keepsPlace() const;
    // The session changed: the cards are laid out again.
    void invalidate() { stale_ = true; }

    bool folded() const;
    bool expanded() const { return expanded_; }
    // The text of the "more" button: "Ещё 3 шага".
    static QString moreText(int hidden);
    // The verb and icon of a tool.
    struct Info {
        Ph icon;
        QString verb;
    };
    static Info info(const QString& toolName);
    // Added and removed lines of a unified diff (file headers not counted).
    static std::pair<int, int> diffStat(const QString& diff);

    // The steps shown now, in order (the last four while folded), by key: a
    // step's key is its id, and a later step of an id met before is that id
    // with "#1", "#2"... The functions below that take a step take its key.
    QList<QString> shownIds() const;
    bool isOpen(const QString& stepId) const { return open_.contains(stepId); }
    // Where things are, relative to the list: a step's header, its unfolded
    // box, its proposal card's buttons, the "more" button.
    QRectF headerRect(const QString& stepId) const;
    QRectF boxRect(const QString& stepId) const;
    QRectF acceptRect(const QString& stepId) const;
    QRectF viewChangesRect(const QString& stepId) const;
    QRectF moreRect() const { return more_; }
    // Whether a step shows its proposal card now.
    bool showsCard(const QString& stepId) const;
    // What a reader and the keyboard meet in the list, in the order of the
    // screen: the "more" button, each step's line (a button when it unfolds),
    // an open step's output or diff as text, a card's two buttons. `rect` is
    // relative to the list; a press is a click at its centre.
    struct Target {
        QString key;
        QString label;
        QRectF rect;
        bool pressable = true;
        bool enabled = true;
    };
    std::vector<Target> targets() const;
    // A step's line as a reader says it: the verb, the label, the counts.
    QString spokenStep(const QString& stepId) const;
    // True while a step runs or a commit spins (frames needed).
    bool animating() const;

    void paint(QPainter& p, const QPointF& origin, const QRectF& clip, double seconds) const;

    // Pointer handling, `local` relative to the list. Each returns true when
    // the look changed (the host relays out and repaints).
    bool hoverAt(const QPointF& local);
    bool leave();
    bool click(const QPointF& local);
    // Scrolls an open box under `local`: an output up and down, a diff
    // sideways; false when there is none or it cannot move that way.
    bool wheel(const QPointF& local, qreal dx, qreal dy);
    // True when something clickable is under `local` (for the cursor).
    bool clickableAt(const QPointF& local) const;

private:
    struct Row;
    int rowAt(const QPointF& local) const;
    int moreButtonAt(const QPointF& local) const;
    void layoutBox(Row& row) const;
    qreal openness(const QString& id) const;
    Anim& unfold(const QString& id);
    const Row* rowOf(const QString& id) const;
    bool moving() const;

    QWidget* host_;
    Store* store_ = nullptr;
    QList<ToolStep> steps_;
    QList<QString> keys_;  // one for each step, none twice
    bool streaming_ = false;
    bool expanded_ = false;
    bool stale_ = false;
    bool laidMoving_ = false;     // the last layout took a value in flight
    bool toggled_ = false;        // the user unfolded the list or a step since
    QSet<QString> open_;
    QHash<QString, qreal> boxScroll_;
    QHash<QString, qreal> diffScroll_;
    std::map<QString, std::unique_ptr<Anim>> unfolds_;
    std::unique_ptr<Anim> expand_;
    QString hover_;
    bool hoverMore_ = false;
    qreal width_ = 0;
    qreal height_ = 0;
    QRectF more_;
    std::vector<std::unique_ptr<Row>> rows_;
};

}  // namespace tavlen
