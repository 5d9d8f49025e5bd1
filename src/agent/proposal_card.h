#pragma once
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

#include "model/repo_sel.h"

class QPainter;

namespace tavlen {

class Store;
class Workspace;

// The card of a commit the agent proposed, under its "propose_commit" step:
// while a proposal with staged changes waits it shows the message, the
// number of files and the branch, with "Принять" (commits) and "Посмотреть
// изменения" (opens the changes sheet); after a commit it is one line with
// the short commit id. It reflects the session's current proposal. Painted
// and hit-tested by the step list, in the list's coordinates.
class ProposalCard {
public:
    static constexpr qreal kTopSpace = 4, kPad = 14, kRadius = 14, kMaxWidth = 520, kSpacing = 10, kGap = 8;
    static constexpr qreal kIcon = 16, kMessageFont = 12.5, kLineFont = 12.5;
    static constexpr int kMessageLines = 2;
    static constexpr qreal kDoneIcon = 14, kDoneGap = 6, kDoneLead = 10;
    static constexpr qreal kButtonHeight = 32, kButtonPad = 14, kButtonFont = 12.5, kButtonIcon = 14, kButtonGap = 6;
    static constexpr qreal kDisabledOpacity = 0.4;

    enum class Look { none, pending, committed };
    static Look look(const Workspace& ws);
    // "3 файла · ветка main".
    static QString countLine(int count, const std::optional<RepoSel>& repo);
    // "Закоммичено abc1234".
    static QString committedText(const QString& sha);

    explicit ProposalCard(Store* store) : store_(store) {}

    // Lays the card out for `width` from the session's state; returns the
    // height, 0 when there is nothing to show.
    qreal layout(qreal width);
    qreal height() const { return height_; }
    Look shown() const { return look_; }
    void paint(QPainter& p, const QPointF& origin, double seconds) const;

    bool hoverAt(const QPointF& local);
    bool leave();
    bool clickableAt(const QPointF& local) const;
    // A press on a button: runs it and returns true.
    bool click(const QPointF& local);
    bool animating() const;
    // True while "Принять" takes no press: a commit or an agent turn runs.
    bool acceptBlocked() const;

    // The captions of the two buttons, and the card's text as a reader
    // hears it (the whole message and the count line, or the commit line).
    static const QString& acceptCaption();
    static const QString& viewCaption();
    QString spoken() const;

    QRectF acceptRect() const { return accept_; }
    QRectF viewRect() const { return view_; }

private:
    void acceptProposal();

    Store* store_;
    Look look_ = Look::none;
    qreal width_ = 0, height_ = 0;
    QRectF card_, accept_, view_;
    QString message_;
    int lines_ = 0;  // the message's lines at the laid-out width
    QString countLine_, doneText_;
    int hover_ = 0;  // 1 accept, 2 view
};

}  // namespace tavlen
