#include "account/model_tile.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QToolTip>

#include "design/a11y.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/logos.h"
#include "design/t.h"
#include "service/fmt.h"
#include "service/translation.h"

namespace tavlen {

namespace {
constexpr qreal kNameTop = ModelTile::kPad + ModelTile::kLogoBox + 12;
constexpr qreal kIdTop = kNameTop + 22;
constexpr qreal kMultTop = kIdTop + 24;
constexpr qreal kMultHeight = 16;
constexpr qreal kRuleTop = kMultTop + kMultHeight + 14;
constexpr double kHoverOut = 0.6, kHoverChange = 0.8;
}  // namespace

ModelTile::ModelTile(Store& store, ModelInfo model, QWidget* parent)
    : QAbstractButton(parent),
      store_(store),
      model_(std::move(model)),
      glow_(this, 0),
      turn_(this, 0),
      press_(this, kPressScale) {
    setMouseTracking(true);
    // Reached with Tab; a click does not leave a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(kHeight));
    setAccessibleName(name());
    // The id and every price multiplier the card paints, the cache write's too.
    QString prices = multipliersTip(model_);
    if (const QList<Mult> shown = multipliers(model_); shown.size() > 3)
        prices += QStringLiteral(" \u00B7 ") + L("cache: write") + QLatin1Char(' ') + shown[3].text;
    setAccessibleDescription(model_.id + QStringLiteral(" \u00B7 ") + prices);
    // The switch only shows the state: presses on it reach the tile.
    switch_ = new TSwitch(selected(), this);
    connect(&store_, &Store::modelChanged, this, &ModelTile::sync);
    connect(this, &QAbstractButton::clicked, this, &ModelTile::choose);
    sync();
}

bool ModelTile::selected() const {
    return model_.id == store_.model();
}

QString ModelTile::name() const {
    return model_.display_name && !model_.display_name->isEmpty() ? *model_.display_name : model_.id;
}

QList<ModelTile::Mult> ModelTile::multipliers(const ModelInfo& model) {
    const auto& m = model.multipliers;
    auto item = [](Ph icon, std::optional<double> v) { return Mult{icon, QStringLiteral("×") + Fmt::mul(v)}; };
    QList<Mult> out{item(Ph::arrowDown, m ? m->input : std::nullopt), item(Ph::arrowUp, m ? m->output : std::nullopt),
                    item(Ph::arrowCounterClockwise, m ? m->cache_read : std::nullopt)};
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

QRectF ModelTile::multipliersRect() const {
    const QFontMetricsF fm(Font::inter(kMultFont));
    qreal w = 0;
    for (const Mult& m : multipliers(model_)) w += kMultIcon + kMultIconGap + fm.horizontalAdvance(m.text) + kMultGap;
    return QRectF(kPad, kMultTop, std::max<qreal>(0, w - kMultGap), kMultHeight);
}

QSize ModelTile::sizeHint() const {
    return QSize(260, int(kHeight));
}
QSize ModelTile::minimumSizeHint() const {
    return QSize(160, int(kHeight));
}

void ModelTile::sync() {
    switch_->setOn(selected());
    // What a press does is what the card's button says: choose, or chosen.
    setAccessibleName(selected() ? name() + QStringLiteral(", ") + L("Selected") : A11y::inRow(L("Use"), name()));
    update();
}

void ModelTile::choose() {
    store_.setModel(model_.id);
}

void ModelTile::resizeEvent(QResizeEvent*) {
    const QSize s = switch_->sizeHint();
    const qreal bottom = kRuleTop + 1;
    switch_->setGeometry(int(width() - kPad - s.width()), int(bottom + (height() - bottom - s.height()) / 2), s.width(),
                         s.height());
}

bool ModelTile::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (multipliersRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), multipliersTip(model_), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractButton::event(e);
}

void ModelTile::mouseMoveEvent(QMouseEvent* e) {
    if (!hover_) {
        hover_ = true;
        glow_.to(1, kHoverChange, Curve::easeOut());
        turn_.to(1, kHoverChange, Curve::easeOut());
    }
    spot_ = QPointF(e->position().x() / kSpotX, e->position().y() / kSpotY);
    update();
    QAbstractButton::mouseMoveEvent(e);
}

void ModelTile::leaveEvent(QEvent* e) {
    hover_ = false;
    glow_.to(0, kHoverOut, Curve::easeOut());
    turn_.to(0, kHoverChange, Curve::easeOut());
    QAbstractButton::leaveEvent(e);
}

void ModelTile::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) press_.setPressed(true);
    QAbstractButton::mousePressEvent(e);
}

void ModelTile::mouseReleaseEvent(QMouseEvent* e) {
    press_.setPressed(false);
    QAbstractButton::mouseReleaseEvent(e);
}

void ModelTile::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        choose();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

void ModelTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    press_.apply(p, r);
    QPainterPath shape;
    shape.addRoundedRect(r, kRadius, kRadius);
    p.fillPath(shape, T::card());

    p.save();
    p.setClipPath(shape);
    // A faint copy of the vendor's logo stands partly outside the top corner.
    const QRectF back(width() - kBackLogo * 0.7, -kBackLogo * 0.25, kBackLogo, kBackLogo);
    p.translate(back.center());
    p.rotate(kBackLogoTurn * turn_.value());
    p.translate(-back.center());
    p.setOpacity(kBackLogoOpacity);
    if (model_.provider && ProviderLogos::layers(*model_.provider))
        Logos::paintProvider(p, back, model_.provider, T::fg());
    p.setOpacity(1);
    p.resetTransform();
    press_.apply(p, r);
    if (glow_.value() > 0) {
        const QPointF c(spot_.x() * width(), spot_.y() * height());
        QRadialGradient g(c, kGlowRadius);
        g.setColorAt(0, T::fg(kGlowOpacity * glow_.value()));
        g.setColorAt(1, T::fg(0));
        p.fillRect(r, g);
    }
    p.restore();

    const bool sel = selected();
    p.setPen(QPen(sel || hover_ ? T::line2() : T::line(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    // Logo square.
    const QRectF box(kPad, kPad, kLogoBox, kLogoBox);
    p.setPen(QPen(T::line(), 1));
    p.setBrush(T::fg(0.04));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kLogoRadius, kLogoRadius);
    if (model_.provider && ProviderLogos::layers(*model_.provider)) {
        const QRectF logo(box.center().x() - kLogo / 2, box.center().y() - kLogo / 2, kLogo, kLogo);
        Logos::paintProvider(p, logo, model_.provider, T::fg());
    }

    const qreal textW = width() - 2 * kPad;
    const QFont nameFont = Font::inter(kNameFont, QFont::Medium);
    p.setFont(nameFont);
    p.setPen(T::fg());
    p.drawText(QRectF(kPad, kNameTop, textW, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(nameFont).elidedText(name(), Qt::ElideRight, textW));
    const QFont idFont = Font::mono(kIdFont);
    p.setFont(idFont);
    p.setPen(T::muted());
    p.drawText(QRectF(kPad, kIdTop, textW, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(idFont).elidedText(model_.id, Qt::ElideRight, textW));

    const QFont multFont = Font::inter(kMultFont);
    const QFontMetricsF mf(multFont);
    p.setFont(multFont);
    qreal x = kPad;
    for (const Mult& m : multipliers(model_)) {
        const qreal w = kMultIcon + kMultIconGap + mf.horizontalAdvance(m.text);
        if (x + w > width() - kPad) break;
        Icon::paint(p, QRectF(x, kMultTop + (kMultHeight - kMultIcon) / 2, kMultIcon, kMultIcon), m.icon,
                    PhWeight::regular, T::muted());
        p.setPen(T::muted());
        p.drawText(QRectF(x + kMultIcon + kMultIconGap, kMultTop, w, kMultHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   m.text);
        x += w + kMultGap;
    }

    p.fillRect(QRectF(1, kRuleTop, width() - 2, 1), T::line());
    p.setFont(Font::inter(kBottomFont, sel ? QFont::Medium : QFont::Normal));
    p.setPen(sel ? T::fg() : T::muted());
    p.drawText(QRectF(kPad, kRuleTop + 1, textW, height() - kRuleTop - 1), Qt::AlignLeft | Qt::AlignVCenter,
               sel ? L("Selected") : L("Use"));

    if (hasFocus()) {
        p.setPen(QPen(T::fg(0.5), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), kRadius - 1.5, kRadius - 1.5);
    }
}

}  // namespace tavlen
