#pragma once
#include <QHash>
#include <QString>
#include <QWidget>

#include "design/anim.h"
#include "design/text_width.h"
#include "design/menu_side.h"

namespace tavlen {

class Store;
class Menus;
class MenuButton;

// The model picker of the composer's toolbar: the current model's vendor
// mark and name, and a pop-up menu of the offered models grouped by
// provider with their price multipliers. When the account's key was bought
// for one model family and fewer than two models are offered, the chip is
// locked: no menu, no caret, and a tooltip naming the family.
class ModelChip : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kNarrowLogo = 16, kWideLogo = 14;
    static constexpr qreal kNarrowText = 14, kWideText = 12.5;
    static constexpr qreal kCaret = 12;
    static constexpr qreal kGap = 6;
    static constexpr qreal kNarrowPad = 12, kWidePad = 10;
    static constexpr qreal kNarrowHeight = 40, kWideHeight = 32;
    static constexpr qreal kRadius = 10;
    static constexpr qreal kMenuMinWidth = 288;
    static constexpr double kHoverSeconds = 0.2;

    ModelChip(Store& store, Menus& menus, bool quiet, MenuSide side, QWidget* parent = nullptr);

    // Provider id → group header name.
    static const QHash<QString, QString>& providerNames();
    // The header of a group key: an own provider's name with its mark, the
    // table's name, or the key itself.
    static QString groupTitle(const QString& key);
    // The rows of the model menu, built afresh at each opening.
    QWidget* items(Menus& menus);

    bool locked() const;
    MenuButton* button() const { return button_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool event(QEvent*) override;

private:
    void sync();
    void paintFace(QPainter& p, const QRectF& r, qreal hover) const;
    qreal naturalWidth() const;

    Store& store_;
    Menus& menus_;
    bool quiet_;
    MenuButton* button_;
    Anim hover_{this, 0};
    TextWidth name_;
};

}  // namespace tavlen
