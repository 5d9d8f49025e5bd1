/*
 * Turns stored SVG path data into filled shapes and paints them as vendor, tool and sign-in marks.
 * A lookup by id picks a raw table entry, which is rebuilt as a list of layers that `Logos::paint`
 * scales into a square and fills from the bottom up. The mark widgets share one paint event that
 * centres a square and leaves the mark itself to `paintMark`. The capsule button knows none of
 * these marks: it calls back whatever painter it was given.
 */
#include "design/logos.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "design/btn.h"
#include "design/fonts.h"
#include "design/glyph_cache.h"
#include "design/icon.h"
#include "design/logo_data.h"
#include "design/svg_path.h"

namespace tavlen {

namespace {

// `v` holds red, green and blue from the high byte down: 0xF94543 gives 249, 69, 67. Bits above
// the lowest 24 are ignored, so alpha comes from `opacity` alone.
QColor logoRgb(std::uint32_t v, double opacity) {
    QColor c(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
    c.setAlphaF(float(opacity));
    return c;
}

// The three tints over the Gemini star: each from its colour, opaque, to the
// same colour, clear.
LogoFill geminiTint(int which) {
    struct Tint {
        std::uint32_t color;
        QPointF start, end;
        double endLocation;
    };
    static constexpr Tint tints[] = {
        {0x08B962, {7, 15.5}, {11, 12}, 1},
        {0xF94543, {8, 5.5}, {11.5, 11}, 1},
        {0xFABC12, {3.5, 13.5}, {17.5, 12}, 0.46},
    };
    // `which` indexes the table directly and must be 0, 1 or 2.
    const Tint& t = tints[which];
    // The third tint is clear from 0.46 of its line on: between (3.5, 13.5) and (17.5, 12) that is
    // about (9.9, 12.8).
    return LogoFill::gradient({{t.color, 1, 0}, {t.color, 0, t.endLocation}}, t.start, t.end);
}

// Keeps the order of the raw layers, which is the order they are stacked in when painted. The raw
// opacity counts for plain colours only; a gradient carries its own in its stops.
QList<LogoLayer> build(std::span<const LogoData::RawLayer> raw) {
    QList<LogoLayer> out;
    out.reserve(qsizetype(raw.size()));
    for (const auto& r : raw) {
        LogoLayer l;
        l.d = QString::fromLatin1(r.d);
        l.evenOdd = r.evenOdd;
        switch (r.kind) {
            case LogoFill::Kind::color:
                l.fill = LogoFill::color(r.color, r.opacity);
                break;
            case LogoFill::Kind::gradient:
                l.fill = geminiTint(r.gradient);
                break;
            case LogoFill::Kind::current:
                l.fill = LogoFill::current();
                break;
        }
        out << l;
    }
    return out;
}

// The result points into the table itself, so it is valid as long as the table is. The first
// matching entry wins.
const LogoData::RawLogo* find(std::span<const LogoData::RawLogo> table, const QString& id) {
    for (const auto& logo : table)
        if (id == QLatin1String(logo.id)) return &logo;
    return nullptr;
}

}  // namespace

std::optional<QList<LogoLayer>> ProviderLogos::layers(const QString& provider) {
    const auto* logo = find(LogoData::providers(), provider);
    if (!logo) return std::nullopt;
    return build(logo->layers);
}

std::optional<ToolLogo> ToolLogos::logo(const QString& tool) {
    const auto* logo = find(LogoData::tools(), tool);
    if (!logo) return std::nullopt;
    return ToolLogo{logo->box, build(logo->layers)};
}

void Logos::paint(QPainter& p, const QRectF& frame, double box, const QList<LogoLayer>& layers, const QColor& current) {
    // Centred in the frame like a stack of equal squares.
    const double side = std::min(frame.width(), frame.height());
    // A frame 30 wide and 20 high at the origin gives side 20 and a square from x = 5 to 25.
    const QRectF square(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
    const QTransform map = SVGShape::transform(box, square);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const LogoLayer& layer : layers) {
        QPainterPath path = map.map(SVGPath::path(layer.d));
        // Set for both cases, because a new QPainterPath starts as odd-even and would leave holes
        // where a winding shape overlaps itself.
        path.setFillRule(layer.evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
        switch (layer.fill.kind) {
            case LogoFill::Kind::color:
                p.fillPath(path, logoRgb(layer.fill.rgb, layer.fill.opacity));
                break;
            case LogoFill::Kind::current:
                p.fillPath(path, current);
                break;
            case LogoFill::Kind::gradient: {
                // Points in view-box units are fractions of the layer's frame.
                QLinearGradient g(map.map(layer.fill.start), map.map(layer.fill.end));
                for (const auto& s : layer.fill.stops) g.setColorAt(s.location, logoRgb(s.color, s.opacity));
                g.setSpread(QGradient::PadSpread);  // beyond the last stop: its colour
                p.fillPath(path, g);
                break;
            }
        }
    }
    p.restore();
}

void Logos::paintProvider(QPainter& p, const QRectF& frame, const std::optional<QString>& provider,
                          const QColor& current) {
    const QString id = provider.value_or(QStringLiteral("anthropic"));
    const auto layers = ProviderLogos::layers(id);
    if (!layers) return Icon::paint(p, frame, Ph::sparkle, PhWeight::regular, current);
    // Vendor marks are glyphs of kind 1, numbered as first drawn.
    static QHash<QString, quint64> marks;
    auto it = marks.constFind(id);
    // The size is read before the insertion, so the first id gets 2^56, the next 2^56 + 1. Entries
    // are never removed, so a number is not given twice, but it depends on drawing order and holds
    // for one run only. The hash has no lock: call this from one thread.
    if (it == marks.cend()) it = marks.insert(id, (quint64(1) << 56) | quint64(marks.size()));
    GlyphCache::paint(p, frame, *it, current,
                      [&](QPainter& into, const QRectF& f) { paint(into, f, 24, *layers, current); });
}

void Logos::paintGoogle(QPainter& p, const QRectF& frame) {
    static const QList<LogoLayer> layers = build(LogoData::google());
    // Black would show only in layers that follow the foreground colour.
    paint(p, frame, 48, layers, Qt::black);
}

void Logos::paintGitHub(QPainter& p, const QRectF& frame, const QColor& current) {
    Icon::paint(p, frame, Ph::githubLogo, PhWeight::regular, current);
}

// ---- widgets ----------------------------------------------------------------

LogoView::LogoView(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
    // Lets a click through to the widget underneath, so a mark laid over a button does not swallow
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void LogoView::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize LogoView::sizeHint() const {
    // Rounded up so that a fractional mark fits: size 17.5 takes an 18-pixel widget, and
    // `paintEvent` leaves 0.25 on each side.
    const int side = int(std::ceil(size_));
    return {side, side};
}

QColor LogoView::foreground() const {
    return color_ ? *color_ : T::fg();
}

void LogoView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintMark(p, QRectF((width() - size_) / 2, (height() - size_) / 2, size_, size_));
}

ProviderLogo::ProviderLogo(std::optional<QString> provider, qreal size, QWidget* parent)
    : LogoView(size, parent), provider_(std::move(provider)) {}

void ProviderLogo::setProvider(std::optional<QString> provider) {
    provider_ = std::move(provider);
    update();
}

void ProviderLogo::paintMark(QPainter& p, const QRectF& frame) {
    Logos::paintProvider(p, frame, provider_, foreground());
}

void GoogleMark::paintMark(QPainter& p, const QRectF& frame) {
    Logos::paintGoogle(p, frame);
}

void GitHubMark::paintMark(QPainter& p, const QRectF& frame) {
    Logos::paintGitHub(p, frame, foreground());
}

// ---- OutlineButton ----------------------------------------------------------

OutlineButton::OutlineButton(const QString& text, QWidget* parent)
    : ShellButton(PressStyle::kDefaultScale, 0, parent), tint_(this, 0) {
    setText(text);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Qt also emits `released` when the pointer is dragged off the held button and `pressed` when
    // it returns, so the tint follows; `hitButton` decides where that edge is.
    connect(this, &QAbstractButton::pressed, this, [this] { tint_.to(1, PressStyle::kDuration, Curve::easeOut()); });
    connect(this, &QAbstractButton::released, this, [this] { tint_.to(0, PressStyle::kDuration, Curve::easeOut()); });
}

QPainterPath OutlineButton::focusRingPath() const {
    const QRectF r = QRectF(0, (height() - kHeight) / 2, width(), kHeight).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return path;
}

void OutlineButton::setMark(std::function<void(QPainter&, const QRectF&)> mark) {
    mark_ = std::move(mark);
    // A mark widens the size hint by 28, so the layout has to ask again.
    updateGeometry();
    update();
}

QSize OutlineButton::sizeHint() const {
    const QFontMetricsF fm(Font::inter(kFontSize, QFont::Medium));
    // One button height of room on each side: text 100 wide asks for 192, or 220 with a mark.
    qreal w = fm.horizontalAdvance(text()) + 2 * kHeight;
    if (mark_) w += kMarkSize + kMarkGap;
    return {int(std::ceil(w)), int(kHeight)};
}

QSize OutlineButton::minimumSizeHint() const {
    return {int(kHeight), int(kHeight)};
}

bool OutlineButton::hitButton(const QPoint& pos) const {
    // The whole capsule, also where it is clear.
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    return capsule.contains(QPointF(pos));
}

void OutlineButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, (height() - kHeight) / 2, width(), kHeight);
    applyPress(p, r);
    // Dimmed while it takes no clicks (a sign-in is running), as a push
    // button is.
    if (!isEnabled()) p.setOpacity(Btn::kDisabledOpacity);
    const qreal radius = r.height() / 2;
    const qreal tint = tint_.value();
    if (tint > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(T::accent(tint));
        p.drawRoundedRect(r, radius, radius);
    }
    // A 1-point line inside the capsule's edge.
    p.setPen(QPen(T::line2(), 1));
    p.setBrush(Qt::NoBrush);
    // The stroke is centred on its path, so half a point of inset keeps it within the edge; the
    // radius shrinks equally to stay concentric.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    const QFont font = Font::inter(kFontSize, QFont::Medium);
    const QFontMetricsF fm(font);
    const qreal textWidth = fm.horizontalAdvance(text());
    const qreal content = textWidth + (mark_ ? kMarkSize + kMarkGap : 0);
    // Mark and text are centred as one group: in a width of 300, text of 100 with a mark takes
    // 128, so the mark starts at 86 and the text at 114.
    qreal x = r.center().x() - content / 2;
    if (mark_) {
        mark_(p, QRectF(x, r.center().y() - kMarkSize / 2, kMarkSize, kMarkSize));
        x += kMarkSize + kMarkGap;
    }
    p.setFont(font);
    p.setPen(T::fg());
    p.drawText(QRectF(x, r.top(), textWidth + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace tavlen
