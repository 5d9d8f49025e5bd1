#pragma once
#include <QHash>
#include <QPixmap>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <vector>

#include "design/anim.h"

namespace tavlen {

// A wrapping row of pills painted as one widget: each pill a title (outside
// text, painted plain) standing for a value, active while its value is the
// current one, `spacing` apart within a row and between rows, rows from the
// leading edge. A pill wider than the row is cut to the row. The pills are
// data with their widths measured once and their places worked out once per
// width; only those in view are painted, so hundreds of them cost a resize
// or a scroll no more than a few. Hover fades over 0.15 s, a change of the
// current value over 0.25 s, a press shrinks the pill to 96 %; hovering a
// pill shows its value as a tooltip. A click, Space or Return reports the
// pill. From the keyboard it is one Tab stop whose arrows move between the
// pills; a screen reader sees a list of check boxes (PillFlowAccessible).
class PillFlow : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString title;
        QString value;
    };

    explicit PillFlow(qreal spacing, QWidget* parent = nullptr);

    void setItems(QList<Item> items);
    // Pills whose value equals `value` are active.
    void setCurrent(const QString& value);

    int count() const { return int(items_.size()); }
    const Item& item(int index) const { return items_[index]; }
    bool active(int index) const { return index >= 0 && index < items_.size() && items_[index].value == current_; }
    // A pill's place in this widget, and the pill under a point (or -1).
    QRectF pillRect(int index) const;
    int pillAt(const QPointF& pos) const;
    // A pill's key: its value, with the number of earlier pills of the same
    // value after it when two pills stand for one value.
    QString keyOf(int index) const { return keys_[index]; }
    int indexOf(const QString& key) const { return keyIndex_.value(key, -1); }
    // Reports the pill as a click does.
    void activate(int index);

    // The keyboard's pill, or -1 while there is none.
    int keyIndex() const { return indexOf(keyKey_); }
    bool focusRingShown() const { return hasFocus() && keyboardFocus_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void activated(int index);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    std::vector<QSizeF> sizesAt(qreal width) const;
    void layOut() const;
    void setHover(int index);
    void moveKey(int index);
    int rowStep(int index, int rows) const;
    qreal activeNow(int index) const;
    const QPixmap& restingFace(int index, const QSizeF& size, qreal dpr) const;

    qreal spacing_;
    QList<Item> items_;
    QStringList keys_;
    QHash<QString, int> keyIndex_;
    QList<qreal> widths_;  // each pill's whole width
    mutable QHash<QString, QPixmap> faces_;
    QString current_, was_;
    Anim change_{this, 1};

    mutable std::vector<QRectF> rects_;
    mutable qreal laidWidth_ = -1;
    mutable int measuredWidth_ = -1, measuredHeight_ = 0;

    QString hoverKey_, leavingKey_;
    Anim hoverIn_{this, 0}, hoverOut_{this, 0};
    QString pressedKey_;
    Anim press_{this, 1};
    QString keyKey_;
    bool keyboardFocus_ = false;
};

}  // namespace tavlen
