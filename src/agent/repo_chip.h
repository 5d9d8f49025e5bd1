#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>

#include "design/text_width.h"

namespace tavlen {

class Store;
class Workspace;
class Menus;
class MenuButton;

// The repository chip of the composer's toolbar: whether GitHub is
// connected, which repository and branch the agent works on, and how many
// changes are staged. Its menu connects or disconnects GitHub, picks a
// repository, opens the staged changes or drops the repository. It also
// presents the session's two sheets, the picker and the changes sheet,
// whenever a view asks for them (the session's showPicker and showChanges).
class RepoChip : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kNarrowIcon = 18, kWideIcon = 14;
    static constexpr qreal kText = 12.5, kMaxCaption = 180;
    static constexpr qreal kBadgeText = 10.5, kBadgeMin = 16, kBadgePad = 5;
    static constexpr qreal kCaret = 12, kGap = 6, kWidePad = 10;
    static constexpr qreal kNarrowSide = 40, kWideHeight = 32, kRadius = 10;
    static constexpr qreal kDot = 8, kDotInset = 6;
    static constexpr qreal kMenuMinWidth = 260, kPitchWidth = 250, kPitchText = 12.5;
    static constexpr double kHoverSeconds = 0.2;

    RepoChip(Store& store, Menus& menus, bool quiet, QWidget* parent = nullptr);

    // "name", "name · branch" off the default branch, "Репозиторий" when
    // connected without one, else "Подключить GitHub".
    static QString title(const Workspace& ws);
    // The text of the disconnect confirmation for the service at `host`.
    static QString disconnectMessage(const QString& host);
    // The detail of a failed disconnect: that the token is still kept at the
    // service (unless the status read after it says otherwise), and why.
    static QString disconnectFailure(const Workspace& ws, const QString& reason);

    MenuButton* button() const { return button_; }
    // How wide the caption is drawn: its own width, less what a toolbar
    // short of room takes from the chip.
    qreal captionWidth() const;
    // The caption's own width, at most kMaxCaption.
    qreal naturalCaption() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent*) override;

private:
    QWidget* items(Menus& menus);
    void paintFace(QPainter& p, const QRectF& r, qreal hover) const;
    void sync();
    void connectGitHub();
    void disconnectGitHub();
    void presentPicker();
    void presentChanges();
    QString badge() const;

    Store& store_;
    bool quiet_;
    MenuButton* button_;
    TextWidth caption_;
};

}  // namespace tavlen
