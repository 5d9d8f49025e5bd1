#pragma once
#include <QAbstractButton>
#include <QPointF>
#include <optional>

#include "design/anim.h"
#include "design/ph.h"
#include "design/press_style.h"
#include "design/t_switch.h"
#include "service/model_info.h"
#include "store.h"

namespace tavlen {

// One model of the models page as a card: the vendor's logo, the name and
// id, the price multipliers against the base price, and whether it is the
// chat model. The whole card is one button: a click, Space or Return makes
// the model the chat model. Under the pointer the card lights up around it
// and its faint background logo turns a little.
class ModelTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal kPad = 16, kLogoBox = 40, kLogo = 22, kLogoRadius = 10, kRadius = 14;
    static constexpr qreal kNameFont = 14, kIdFont = 12, kMultFont = 12, kMultIcon = 12, kBottomFont = 13;
    static constexpr qreal kMultIconGap = 3, kMultGap = 12;
    static constexpr qreal kHeight = 180;
    static constexpr qreal kBackLogo = 96, kBackLogoOpacity = 0.05, kBackLogoTurn = 8;
    static constexpr qreal kGlowRadius = 200, kGlowOpacity = 0.08;
    static constexpr qreal kSpotX = 260, kSpotY = 200;
    static constexpr qreal kPressScale = 0.99;

    ModelTile(Store& store, ModelInfo model, QWidget* parent = nullptr);

    const ModelInfo& model() const { return model_; }
    bool selected() const;
    QString name() const;
    bool hovered() const { return hover_; }
    QPointF spot() const { return spot_; }
    TSwitch* selectionSwitch() const { return switch_; }

    // One item of the multiplier row: its icon and text ("×1", "×—").
    struct Mult {
        Ph icon;
        QString text;
    };
    static QList<Mult> multipliers(const ModelInfo& model);
    static QString multipliersTip(const ModelInfo& model);
    // Where the multiplier row stands, for its tooltip.
    QRectF multipliersRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void sync();
    void choose();

    Store& store_;
    ModelInfo model_;
    bool hover_ = false;
    QPointF spot_;
    Anim glow_;
    Anim turn_;
    PressStyle press_;
    TSwitch* switch_;
};

}  // namespace tavlen
