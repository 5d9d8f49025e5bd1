#pragma once
#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>

#include "design/anim.h"
#include "model/picture.h"

namespace tavlen {

class Library;
class ThumbCache;

// The library's grid of pictures, painted: one square tile per picture, as
// many columns as the window's width allows, 8 points apart. Only the tiles
// in view are painted, from thumbnails the cache reads off the main thread,
// so a library of thousands of pictures scrolls without decoding any of
// them full size. It reports taps and context-menu requests; what they do
// is the page's business.
class PictureGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kGap = 8;
    static constexpr qreal kBottom = 64;
    static constexpr int kRevealCap = 12;

    PictureGrid(Library& library, QWidget* parent = nullptr);

    // The number of columns for a window `width` points wide.
    static int columnsFor(qreal width);

    void setPictures(QList<Picture> pictures);
    const QList<Picture>& pictures() const { return pictures_; }
    void setPicking(bool on);
    bool picking() const { return picking_; }
    void setSelected(const QSet<QString>& ids);
    bool isSelected(const QString& id) const { return selected_.contains(id); }
    // The tile the keyboard is on.
    int current() const { return current_; }
    // Whether the keyboard's ring is drawn on the current tile.
    bool focusRingShown() const { return hasFocus() && keyboard_ && !pictures_.isEmpty(); }

    int columns() const;
    qreal cellSide() const;
    // The cell of the picture at `index`, in this widget's coordinates.
    QRectF cellRect(int index) const;
    // The picture under `point`, or -1.
    int indexAt(QPointF point) const;
    ThumbCache& thumbs() const { return *thumbs_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void activated(const Picture& picture);
    // A context menu for `picture`, anchored at `anchor` (window coordinates).
    void menuRequested(const Picture& picture, const QRectF& anchor);
    // The keyboard moved to the tile at `cell`: the page scrolls it into view.
    void currentMoved(const QRect& cell);

protected:
    bool event(QEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void setHover(int index);
    qreal selectedNow(const QString& id) const;
    qreal revealAt(int index) const;
    void relayout();
    void requestMenu(int index);

    Library& library_;
    ThumbCache* thumbs_;
    QList<Picture> pictures_;
    bool picking_ = false;
    QSet<QString> selected_;
    // Ids whose mark is moving now, with the value each moves from.
    QHash<QString, qreal> selecting_;
    Anim selectAnim_{this, 1};
    QString hoverId_, leavingId_;
    Anim hoverIn_{this, 0}, hoverOut_{this, 0};
    QString pressedId_;
    Anim press_{this, 1};
    Anim reveal_{this, 0};
    bool revealed_ = false;
    int current_ = 0;  // the keyboard's tile
    bool keyboard_ = false;
};

}  // namespace tavlen
