#pragma once
#include <QString>
#include <QWidget>

#include "model/chat_mode.h"
#include "design/ph.h"
#include "design/text_width.h"

namespace tavlen {

class Store;
class Menus;
class MenuButton;

// The answer-mode picker of the composer's toolbar: the current mode's icon
// (and in wide windows its label and a caret) opening a menu of the four
// modes above itself.
class ModeChip : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kNarrowIcon = 18, kWideIcon = 14;
    static constexpr qreal kText = 12.5;
    static constexpr qreal kCaret = 12;
    static constexpr qreal kGap = 6;
    static constexpr qreal kWidePad = 10;
    static constexpr qreal kNarrowSide = 40, kWideHeight = 32;
    static constexpr qreal kRadius = 10;
    static constexpr qreal kMenuMinWidth = 240;

    struct Look {
        QString label;
        QString description;
        Ph icon;
    };
    static Look look(ChatMode mode);

    ModeChip(Store& store, Menus& menus, bool quiet, QWidget* parent = nullptr);

    // The four rows of the mode menu.
    QWidget* items(Menus& menus);
    MenuButton* button() const { return button_; }
    QSize sizeHint() const override;
    // A wide toolbar short of room shows the icon and caret alone; the mode
    // is still named to a reader and in the tooltip.
    void setLabelShown(bool on);
    bool labelShown() const { return label_; }
    // The chip's width with or without its label at the window's width.
    int widthWith(bool label) const;

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent*) override;

private:
    void sync();
    void paintFace(QPainter& p, const QRectF& r, qreal hover, bool open) const;

    Store& store_;
    bool quiet_;
    bool label_ = true;
    MenuButton* button_;
    TextWidth labelWidth_;
};

}  // namespace tavlen
