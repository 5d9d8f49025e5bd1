/*
 * Turns a model into the texts of a card and paints the card from them and from a Look, keeping no
 * state but pixmaps in QPixmapCache. data() prepares the texts ahead of painting; paint() then
 * lays down the cached face, the faint corner logo, the vendor's logo, the texts, the multiplier
 * row, the foot and the focus ring, in that order. The row's gap comes from one helper, which
 * paint() and multipliersRect() share so that the reported area follows what is drawn.
 */
#include "account/model_tile.h"

#include <algorithm>
#include <cmath>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QRadialGradient>

#include "design/fonts.h"
#include "design/icon.h"
#include "design/logos.h"
#include "design/paint_log.h"
#include "design/shell_button.h"
#include "design/t.h"
#include "design/t_switch.h"
#include "design/text_block.h"
#include "service/fmt.h"
#include "service/translation.h"

namespace tavlen {

namespace {
// The tops of the card's rows, each built on the one above, so a change to one moves all below it:
// the name stands at 16 + 40 + 12 = 68, the id at 90, the multipliers at 114 and the rule at 144.
// A card of kHeight then has 36 points left for the rule and the foot.
constexpr qreal kNameTop = ModelTile::kPad + ModelTile::kLogoBox + 12;
constexpr qreal kIdTop = kNameTop + 22;
constexpr qreal kMultTop = kIdTop + 24;
constexpr qreal kMultHeight = 16;
constexpr qreal kRuleTop = kMultTop + kMultHeight + 14;

// The provider is tested first because the lookup dereferences it. paint() relies on this result
// too before it dereferences the provider for the corner logo.
bool hasMark(const ModelInfo& model) {
    return model.provider && ProviderLogos::layers(*model.provider);
}
}  // namespace

QString ModelTile::name(const ModelInfo& model) {
    return model.shownName();
}

ModelTile::Data ModelTile::data(const ModelInfo& model) {
    return Data{model, name(model), multipliers(model)};
}

QList<ModelTile::Mult> ModelTile::multipliers(const ModelInfo& model) {
    const auto& m = model.multipliers;
    auto item = [](Ph icon, std::optional<double> v) { return Mult{icon, QStringLiteral("×") + Fmt::mul(v)}; };
    // Input, output and cache read keep their items even without a value, so these three stand in
    // the same order on every card.
    QList<Mult> out{item(Ph::arrowDown, m ? m->input : std::nullopt), item(Ph::arrowUp, m ? m->output : std::nullopt),
                    item(Ph::arrowCounterClockwise, m ? m->cache_read : std::nullopt)};
    // Cache write gets a fourth item only when it tells something new: input 1 with cache write
    // 1.25 shows it, 1 with 1 does not, and a missing input shows it.
    if (m && m->cache_write && (!m->input || *m->input != *m->cache_write))
        out << item(Ph::pencilSimple, m->cache_write);
    return out;
}

QString ModelTile::multipliersTip(const ModelInfo& model) {
    const auto& m = model.multipliers;
    const QString sep = QStringLiteral(" · ");
    return L("input") + QStringLiteral(" ×") + Fmt::mul(m ? m->input : std::nullopt) + sep + L("output") +
           QStringLiteral(" ×") + Fmt::mul(m ? m->output : std::nullopt) + sep + L("cache: read") +
           QStringLiteral(" ×") + Fmt::mul(m ? m->cache_read : std::nullopt);
}

// Shares what the items leave of the room among the gaps between them, in whole points. Four items
// of 190 points in a room of 208 leave 18 for three gaps, so 6 each; items of 150 would give 19
// and are held to 12; items of 205 would give 1 and are raised to 4, so the row is then wider than
// the room.
qreal ModelTile::multiplierGap(const QList<Mult>& mults, qreal room) {
    // A single item has no gap, and the division below would be by zero.
    if (mults.size() < 2) return kMultGap;
    const QFontMetricsF fm(Font::inter(kMultFont));
    qreal items = 0;
    for (const Mult& m : mults) items += kMultIcon + kMultIconGap + fm.horizontalAdvance(m.text);
    // A narrow card closes the gaps up before any multiplier would go.
    const qreal fits = (room - items) / (mults.size() - 1);
    return std::clamp(std::floor(fits), kMultGapMin, kMultGap);
}

QRectF ModelTile::multipliersRect(const QRectF& tile, const Data& data) {
    const QFontMetricsF fm(Font::inter(kMultFont));
    const qreal gap = multiplierGap(data.mults, tile.width() - 2 * kPad);
    // Each item adds a gap after itself, so the last one is taken off again at the end. With no
    // items that would give a negative width, which is held at 0.
    qreal w = 0;
    for (const Mult& m : data.mults) w += kMultIcon + kMultIconGap + fm.horizontalAdvance(m.text) + gap;
    return QRectF(tile.left() + kPad, tile.top() + kMultTop, std::max<qreal>(0, w - gap), kMultHeight);
}

QPointF ModelTile::spotAt(const QRectF& tile, const QPointF& pos) {
    return QPointF((pos.x() - tile.left()) / kSpotX, (pos.y() - tile.top()) / kSpotY);
}

namespace {

qreal deviceRatio(const QPainter& p) {
    return p.device() ? p.device()->devicePixelRatioF() : 1.0;
}

// The alpha is part of the number, so two tints that differ only in opacity get different cache
// keys.
QString colorKey(const QColor& c) {
    return QString::number(c.rgba(), 16);
}

// The card's outline, inside its bounds so that the border is drawn whole.
QPainterPath cardShape(qreal width, qreal height) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, width, height).adjusted(0.5, 0.5, -0.5, -0.5), ModelTile::kRadius,
                         ModelTile::kRadius);
    return shape;
}

// What every card of one size shows whatever its model: the fill, the
// border and the logo's square. Drawn once per size, border and theme.
QPixmap cardFace(const QSizeF& size, bool strong, qreal dpr) {
    const QColor border = strong ? T::line2() : T::line();
    // The fill and border colours are in the key, so a change of theme that alters them draws a
    // new face instead of finding the old one. A face the cache has dropped is simply drawn again.
    const QString key = QStringLiteral("tavlen-model-card:%1x%2:%3:%4:%5:%6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(colorKey(border), colorKey(T::card()), colorKey(T::fg(0.04)))
                            .arg(dpr);
    QPixmap face;
    if (QPixmapCache::find(key, &face)) return face;
    // The pixmap holds device pixels while the painter works in card points: a 240 by 180 card at
    // a ratio of 2 takes 480 by 360 pixels. The ratio has to be set before the painter is opened.
    face = QPixmap((size * dpr).toSize());
    face.setDevicePixelRatio(dpr);
    face.fill(Qt::transparent);
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = cardShape(size.width(), size.height());
    p.fillPath(shape, T::card());
    p.setPen(QPen(border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    const QRectF box(ModelTile::kPad, ModelTile::kPad, ModelTile::kLogoBox, ModelTile::kLogoBox);
    p.setPen(QPen(T::line(), 1));
    p.setBrush(T::fg(0.04));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), ModelTile::kLogoRadius, ModelTile::kLogoRadius);
    // Painting ends before the pixmap goes to the cache, because copying a QPixmap that is still
    // being painted on makes a deep copy.
    p.end();
    QPixmapCache::insert(key, face);
    return face;
}

// Where the faint background logo stands, against the card's top right
// corner: partly outside the card, which cuts it.
constexpr qreal kCornerWidth = 68, kCornerHeight = ModelTile::kBackLogo * 0.75;
// With `right` at 68 the logo spans 0.8 to 96.8 across and -24 to 72 down, so a pixmap of
// kCornerWidth by kCornerHeight holds all of it that lies inside the card. A change to these
// fractions needs those two constants changed as well.
QRectF backLogo(qreal right) {
    return QRectF(right - ModelTile::kBackLogo * 0.7, -ModelTile::kBackLogo * 0.25, ModelTile::kBackLogo,
                  ModelTile::kBackLogo);
}

// The part of the faint logo inside a card at rest, already cut by the
// card's corner: the same for every card of a vendor, whatever its size.
QPixmap cornerLogo(const QString& provider, qreal dpr) {
    const QString key =
        QStringLiteral("tavlen-model-corner:%1:%2:%3").arg(provider, colorKey(T::fg())).arg(dpr);
    QPixmap corner;
    if (QPixmapCache::find(key, &corner)) return corner;
    corner = QPixmap(QSizeF(kCornerWidth * dpr, kCornerHeight * dpr).toSize());
    corner.setDevicePixelRatio(dpr);
    corner.fill(Qt::transparent);
    QPainter p(&corner);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath inside;
    // The shape reaches far past the pixmap to the left and below, so only its top right corner
    // rounds the logo. Its edges lie 1 point inside the card, which keeps the logo off the border,
    // and its radius is smaller to suit.
    inside.addRoundedRect(QRectF(-400, 1, 400 + kCornerWidth - 1, 800), ModelTile::kRadius - 0.5,
                          ModelTile::kRadius - 0.5);
    p.setClipPath(inside);
    p.setOpacity(ModelTile::kBackLogoOpacity);
    Logos::paintProvider(p, backLogo(kCornerWidth), provider, T::fg());
    p.end();
    QPixmapCache::insert(key, corner);
    return corner;
}

}  // namespace

void ModelTile::paint(QPainter& p, const QRectF& tile, const Data& data, const Look& look) {
    const ModelInfo& model = data.model;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(tile.topLeft());
    const qreal width = tile.width(), height = tile.height();
    if (look.press != 1) {
        // The centre is moved to the origin for the scaling and back again, so the card shrinks
        // evenly: at 0.99 a 300-point card loses 1.5 points on each side.
        const QPointF c(width / 2, height / 2);
        p.translate(c);
        p.scale(look.press, look.press);
        p.translate(-c);
    }
    const qreal dpr = deviceRatio(p);
    p.drawPixmap(QPointF(0, 0), cardFace(QSizeF(width, height), look.selected || look.hovered, dpr));

    const bool mark = hasMark(model);
    // At rest the corner comes from the cache. The live drawing uses the same place and opacity,
    // so the logo does not jump when a turn starts from 0.
    if (look.turn > 0 || look.glow > 0) {
        // Under the pointer the faint logo turns and a light follows it:
        // drawn here, inside the border.
        p.save();
        // Intersecting keeps any clip the painter came with. The inner save and restore keep the
        // logo's rotation and opacity away from the light drawn after it.
        p.setClipPath(cardShape(width, height), Qt::IntersectClip);
        if (mark) {
            const QRectF back = backLogo(width);
            p.save();
            p.translate(back.center());
            p.rotate(kBackLogoTurn * look.turn);
            p.translate(-back.center());
            p.setOpacity(kBackLogoOpacity);
            Logos::paintProvider(p, back, model.provider, T::fg());
            p.restore();
        }
        if (look.glow > 0) {
            // The light is strongest at its centre and gone at kGlowRadius: a glow of 0.5 gives an
            // alpha of 0.04 there. The fill stays 1 point in, clear of the border.
            const QPointF c(look.spot.x() * width, look.spot.y() * height);
            QRadialGradient g(c, kGlowRadius);
            g.setColorAt(0, T::fg(kGlowOpacity * look.glow));
            g.setColorAt(1, T::fg(0));
            p.fillRect(QRectF(1, 1, width - 2, height - 2), g);
        }
        p.restore();
    } else if (mark) {
        p.drawPixmap(QPointF(width - kCornerWidth, 0), cornerLogo(*model.provider, dpr));
    }

    if (mark) {
        const QPointF c(kPad + kLogoBox / 2, kPad + kLogoBox / 2);
        Logos::paintProvider(p, QRectF(c.x() - kLogo / 2, c.y() - kLogo / 2, kLogo, kLogo), model.provider, T::fg());
    }

    // Outside text, painted plain on one line and cut at the end.
    const qreal textW = std::max<qreal>(0, width - 2 * kPad);
    TextBlock::paint(p, QRectF(kPad, kNameTop, textW, 20), data.name, Font::inter(kNameFont, QFont::Medium), T::fg(),
                     0, Qt::AlignLeft, true);
    TextBlock::paint(p, QRectF(kPad, kIdTop, textW, 18), model.shownId(), Font::mono(kIdFont), T::muted(), 0, Qt::AlignLeft,
                     true);

    const QFont multFont = Font::inter(kMultFont);
    qreal x = kPad;
    const qreal gap = multiplierGap(data.mults, textW);
    for (const Mult& m : data.mults) {
        const qreal textWidth = TextBlock::lineWidth(m.text, multFont, width);
        const qreal w = kMultIcon + kMultIconGap + textWidth;
        // An item that would cross the right padding is reported as dropped instead of drawn. x
        // moves past it all the same, so the items after it fail this test too and the row loses
        // its end, not its middle.
        if (x + w > width - kPad) {
            PaintLog::drop(p, QRectF(x, kMultTop, w, kMultHeight), m.text);
            x += w + gap;
            continue;
        }
        Icon::paint(p, QRectF(x, kMultTop + (kMultHeight - kMultIcon) / 2, kMultIcon, kMultIcon), m.icon,
                    PhWeight::regular, T::muted());
        TextBlock::paint(p, QRectF(x + kMultIcon + kMultIconGap, kMultTop, textWidth + 1, kMultHeight), m.text,
                         multFont, T::muted(), 0, Qt::AlignLeft, true);
        x += w + gap;
    }

    p.fillRect(QRectF(1, kRuleTop, width - 2, 1), T::line());
    // The foot runs from under the rule to the card's bottom, 145 to 180 at kHeight. The switch is
    // centred on it at the right, and the label ends 8 points before the switch.
    const QRectF foot(kPad, kRuleTop + 1, textW, height - kRuleTop - 1);
    const QRectF track(width - kPad - TSwitch::kWidth, foot.center().y() - TSwitch::kHeight / 2, TSwitch::kWidth,
                       TSwitch::kHeight);
    TextBlock::paint(p, foot.adjusted(0, 0, -(TSwitch::kWidth + 8), 0), look.selected ? L("Selected") : L("Use"),
                     Font::inter(kBottomFont, look.selected ? QFont::Medium : QFont::Normal),
                     look.selected ? T::fg() : T::muted(), 0, Qt::AlignLeft, true);
    TSwitch::paint(p, track, look.switchAt);

    // Drawn last, over everything else. The inset of half the pen's width keeps the whole stroke
    // inside the card, and the radius shrinks by as much so the curves stay parallel.
    if (look.focusRing) {
        const qreal inset = ShellButton::kFocusRingWidth / 2;
        p.setPen(QPen(T::fg(), ShellButton::kFocusRingWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(0, 0, width, height).adjusted(inset, inset, -inset, -inset), kRadius - inset,
                          kRadius - inset);
    }
    p.restore();
}

}  // namespace tavlen
