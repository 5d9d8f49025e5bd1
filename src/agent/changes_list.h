#pragma once
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "agent/diff_text.h"
#include "agent/diff_view.h"
#include "design/anim.h"
#include "model/change.h"

namespace tavlen {

class Workspace;
struct ChangeDiff;

// The staged files of the changes sheet as painted cards: a header row with
// the chevron, the kind icon, the path (its start cut when long), the added
// and removed counts and a discard button; an unfolded card shows its diff
// below. A click on the header folds or unfolds the card; a click on the
// discard button drops the change. Only the cards in view are painted, and
// diffs and counts come from the session's per-change cache; a diff still
// computed aside shows its counts when it arrives.
class ChangesList : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kSpacing = 8, kRadius = 12, kHeader = 40, kPadX = 12, kGap = 8;
    static constexpr qreal kChevron = 12, kKindIcon = 15, kPathFont = 12.5, kCountFont = 12;
    static constexpr qreal kDiscard = 24, kDiscardIcon = 13, kDiffPad = 8;
    static constexpr int kDiffLines = 400;
    static constexpr double kFoldSeconds = 0.25;

    explicit ChangesList(QWidget* parent = nullptr);
    ~ChangesList() override;

    // The staged changes; diffs and counts come from the session's cache.
    void setChanges(const Workspace& ws, const QList<Change>& changes);
    // The diff of `path` computed aside has arrived in the session's cache.
    void diffArrived(const Workspace& ws, const QString& path);
    void onDiscard(std::function<void(const QString&)> f) { discard_ = std::move(f); }

    bool isOpen(const QString& path) const { return open_.contains(path); }
    int count() const { return int(cards_.size()); }
    QRectF headerRect(int i) const;
    QRectF discardRect(int i) const;
    QRectF diffRect(int i) const;
    // The card's counts; none until its diff is known.
    std::optional<DiffText::Stat> stat(int i) const;
    // Whether every card shows its counts.
    bool counted() const;
    // Whether the keyboard's ring shows round the current card.
    bool showsRing() const { return hasFocus() && keyboardFocus_; }
    const DiffView::Block* block(int i) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    bool event(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct Card {
        Change change;
        QString diff;  // shares the cached text
        DiffText::Stat stat;
        bool counted = false;  // the diff and counts are known
        std::unique_ptr<DiffView::Block> block;  // made when first unfolded
        qreal top = 0, height = 0;
        qreal scroll = 0;
    };
    // Takes a known diff; an unknown one leaves the card as it was until the
    // new one arrives. True when the card changed.
    static bool take(Card& card, const ChangeDiff* d);
    void relayout();
    void toggle(int i);
    Anim& fold(const QString& path);
    qreal unfolded(const QString& path) const;
    int cardAt(const QPointF& p) const;

    std::vector<Card> cards_;
    QSet<QString> open_;
    std::map<QString, std::unique_ptr<Anim>> folds_;
    qreal height_ = 0;
    int hover_ = -1, current_ = -1;
    bool hoverDiscard_ = false;
    int pressed_ = -1;
    bool pressedDiscard_ = false;
    bool keyboardFocus_ = false;
    std::function<void(const QString&)> discard_;
};

}  // namespace tavlen
