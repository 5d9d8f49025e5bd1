#pragma once
#include <QWidget>
#include <functional>
#include <optional>

#include "design/ph.h"
#include "design/t.h"

namespace tavlen {

class CapsuleButton;

// One figure tile of the overview: a heading with its icon badge (and, in
// windows from 640 wide, a "View all" button), the figure with its unit, and
// the line that compares it with the previous period.
class Kpi : public QWidget {
public:
    // The comparison line: a coloured change (or a muted note) and the rest.
    struct Delta {
        QString change;  // "▲ +12.5%", "▼ 3.0%", or a muted note; " " when there is nothing to compare
        Color color = T::muted;
        bool medium = false;  // the change is drawn in medium weight
        QString rest;         // " vs previous period" after a change
    };
    static Delta delta(double now, std::optional<double> before);

    static constexpr qreal kBadge = 32, kHeadGap = 10, kTitleFont = 15, kValueFont = 26, kUnitFont = 13;
    static constexpr qreal kDeltaFont = 12.5, kDeltaPad = 8;

    Kpi(Ph icon, const QString& title, const QString& value, std::optional<QString> unit, double now,
        std::optional<double> before, std::function<void()> viewAll, QWidget* parent = nullptr);

    // The window width class: the padding and the "View all" button follow it.
    void setWidth(qreal windowWidth);
    qreal padding() const { return padding_; }
    CapsuleButton* viewAll() const { return viewAll_; }
    const Delta& shownDelta() const { return delta_; }
    QString value() const { return value_; }

    // Whether every word of the title stands whole beside the badge in a
    // tile `tileWidth` wide (without the "View all" button).
    bool titleFits(qreal tileWidth) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // The width the title gets beside the badge (and the button) in a tile
    // `width` wide, and the height of the heading there.
    qreal titleRoom(qreal width) const;
    qreal headHeight(qreal width) const;
    // The lines the comparison takes in a tile `width` wide, and where its
    // words start after the change.
    int deltaLines(qreal width) const;
    qreal restIndent() const;

    Ph icon_;
    QString title_, value_;
    std::optional<QString> unit_;
    Delta delta_;
    qreal padding_ = 20;
    bool wideWindow_ = true;  // the window is wide enough for the "View all" button
    CapsuleButton* viewAll_;
};

// Draws the round icon badge of a tile heading in a 32-pixel square.
void paintTileBadge(QPainter& p, const QRectF& box, Ph icon);

}  // namespace tavlen
