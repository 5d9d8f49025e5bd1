#pragma once
#include <QString>
#include <QWidget>

#include "design/anim.h"

namespace tavlen {

class Store;
class Workspace;

// The repository chip of the composer's toolbar: whether GitHub is
// connected, which repository and branch the agent works on, and how many
// changes are staged. This build shows the chip's face only; it opens no
// menu yet.
class RepoChip : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kNarrowIcon = 18, kWideIcon = 14;
    static constexpr qreal kText = 12.5, kMaxCaption = 180;
    static constexpr qreal kBadgeText = 10.5, kBadgeMin = 16, kBadgePad = 5;
    static constexpr qreal kCaret = 12, kGap = 6, kWidePad = 10;
    static constexpr qreal kNarrowSide = 40, kWideHeight = 32, kRadius = 10;
    static constexpr qreal kDot = 8, kDotInset = 6;
    static constexpr double kHoverSeconds = 0.2;

    RepoChip(Store& store, bool quiet, QWidget* parent = nullptr);

    // "name", "name · branch" off the default branch, "Репозиторий" when
    // connected without one, else "Подключить GitHub".
    static QString title(const Workspace& ws);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool event(QEvent*) override;

private:
    qreal naturalCaption() const;
    qreal captionWidth() const;
    QString badge() const;

    Store& store_;
    bool quiet_;
    Anim hover_{this, 0};
};

}  // namespace tavlen
