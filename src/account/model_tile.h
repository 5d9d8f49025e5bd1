#pragma once
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "design/ph.h"
#include "service/model_info.h"

class QPainter;

namespace tavlen {

// One model of the models page as a card: the vendor's logo, the name and
// id, the price multipliers against the base price, and whether it is the
// chat model (a switch at the foot). The page's grid paints every card from
// these functions, so a list of hundreds of models makes no widget per card;
// the grid owns what a card does (hover, press, choosing the model).
struct ModelTile {
    static constexpr qreal kPad = 16, kLogoBox = 40, kLogo = 22, kLogoRadius = 10, kRadius = 14;
    static constexpr qreal kNameFont = 14, kIdFont = 12, kMultFont = 12, kMultIcon = 12, kBottomFont = 13;
    static constexpr qreal kMultIconGap = 3, kMultGap = 12, kMultGapMin = 4;
    static constexpr qreal kHeight = 180;
    static constexpr qreal kBackLogo = 96, kBackLogoOpacity = 0.05, kBackLogoTurn = 8;
    static constexpr qreal kGlowRadius = 200, kGlowOpacity = 0.08;
    static constexpr qreal kSpotX = 260, kSpotY = 200;
    static constexpr qreal kPressScale = 0.99;
    static constexpr double kHoverOut = 0.6, kHoverChange = 0.8;

    // One item of the multiplier row: its icon and text ("×1", "×—").
    struct Mult {
        Ph icon;
        QString text;
    };
    // What a card shows of its model, worked out once per model.
    struct Data {
        ModelInfo model;
        QString name;
        QList<Mult> mults;
    };
    // The moment of a card's animations.
    struct Look {
        bool selected = false;
        qreal switchAt = 0;  // the switch's knob, 0 off … 1 on
        qreal glow = 0;      // the light around the pointer, 0 … 1
        qreal turn = 0;      // the background logo's turn, 0 … 1
        QPointF spot;        // the light's centre as a unit point
        qreal press = 1;     // the press scale
        bool hovered = false;
        bool focusRing = false;
    };

    static Data data(const ModelInfo& model);
    // The display name, else the id.
    static QString name(const ModelInfo& model);
    static QList<Mult> multipliers(const ModelInfo& model);
    static QString multipliersTip(const ModelInfo& model);
    // The gap between multipliers in a row `room` wide: the design's gap,
    // closed up as far as kMultGapMin where all of them would not fit.
    static qreal multiplierGap(const QList<Mult>& mults, qreal room);
    // Where the multiplier row stands in a card at `tile`, for its tooltip.
    static QRectF multipliersRect(const QRectF& tile, const Data& data);
    // The unit point of the light for a pointer at `pos` inside `tile`.
    static QPointF spotAt(const QRectF& tile, const QPointF& pos);

    static void paint(QPainter& p, const QRectF& tile, const Data& data, const Look& look);
};

}  // namespace tavlen
