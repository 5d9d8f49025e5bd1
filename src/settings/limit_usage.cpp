/*
 * Paints a spending line and, while a limit is set, a bar below it. `set` stores both figures and
 * asks for a new size and a repaint. `runs` splits the sentence into plain and bold pieces, which
 * `line` joins for the accessible name and for measuring, and which `paintEvent` turns into format
 * ranges over that same joined text. The text must therefore be changed in `runs`, or the ranges
 * would no longer match it.
 */
#include "settings/limit_usage.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/t.h"
#include "service/fmt.h"
#include "service/translation.h"

namespace tavlen {

namespace {

// The foreground of the theme at 8 %: the bar's track.
constexpr Color kLimitTrack{0x111111, 0xF2F2F3, 0.08, 0.08};

// The caller owns the returned layout; both callers put it in a `unique_ptr`. The height of the
// wrapped text comes back through `height`.
QTextLayout* limitLayout(const QString& text, const QList<QTextLayout::FormatRange>& formats, qreal width,
                         qreal* height) {
    auto* layout = new QTextLayout(text, Font::inter(LimitUsage::kFont));
    layout->setFormats(formats);
    *height = DrawnText::breakLines(*layout, {.width = width});
    return layout;
}

}  // namespace

LimitUsage::LimitUsage(QWidget* parent) : QWidget(parent) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void LimitUsage::set(double spent, std::optional<double> limit) {
    spent_ = spent;
    limit_ = limit;
    setAccessibleName(line());
    // A limit that appears or goes changes the height by the bar and its gap, so the parent layout
    // has to ask again, besides the repaint.
    updateGeometry();
    update();
}

QList<LimitUsage::Run> LimitUsage::runs() const {
    QList<Run> r{{L("Spent in the last 24 hours") + QStringLiteral(": "), false},
                 {Fmt::nf(spent_, 0), true},
                 {QStringLiteral(" ") + L("tokens"), false}};
    if (limit_) {
        // The limit stays on the line of the word that names it.
        r << Run{QStringLiteral(" ") + L("of") + QChar(0x00A0), false};
        r << Run{Fmt::nf(*limit_, 0), true};
    }
    return r;
}

QString LimitUsage::line() const {
    QString s;
    for (const Run& r : runs()) s += r.text;
    return s;
}

std::optional<qreal> LimitUsage::fill() const {
    if (!limit_) return std::nullopt;
    // The divisor is at least 1, so a limit of 0 divides safely: 50 spent gives 50, clamped to a
    // full bar. A share that is not finite also counts as full.
    const double share = spent_ / std::max(*limit_, 1.0);
    return std::clamp<qreal>(std::isfinite(share) ? share : 1, 0, 1);
}

qreal LimitUsage::lineHeight(qreal width) const {
    qreal h = 0;
    QList<QTextLayout::FormatRange> none;
    std::unique_ptr<QTextLayout> l(limitLayout(line(), none, width, &h));
    return h;
}

int LimitUsage::heightForWidth(int w) const {
    qreal h = std::ceil(lineHeight(w)) + kGap;
    // With 20 pixels of text the height is 20 + 12 = 32 without a limit and 32 + 6 + 12 = 50 with
    // one.
    if (limit_) h += kBarHeight + kGap;
    return int(h);
}

QSize LimitUsage::sizeHint() const {
    return QSize(400, heightForWidth(400));
}

void LimitUsage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QList<QTextLayout::FormatRange> formats;
    int at = 0;
    for (const Run& r : runs()) {
        QTextLayout::FormatRange f;
        // Positions count UTF-16 units of the joined text, so each run starts where the one before
        // it ended.
        f.start = at;
        f.length = int(r.text.size());
        f.format.setForeground(r.bold ? T::fg() : T::muted());
        if (r.bold) f.format.setFont(Font::inter(kFont, QFont::Bold));
        formats << f;
        at += f.length;
    }
    qreal h = 0;
    std::unique_ptr<QTextLayout> layout(limitLayout(line(), formats, width(), &h));
    p.setPen(T::muted());
    DrawnText::layout(p, *layout, QPointF(0, 0), QRectF(0, 0, width(), h));
    if (const auto share = fill()) {
        const QRectF bar(0, std::ceil(h) + kGap, width(), kBarHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(kLimitTrack());
        p.drawRoundedRect(bar, kBarHeight / 2, kBarHeight / 2);
        if (*share > 0) {
            p.setBrush(T::fg(0.6));
            // A small share is widened to the bar's height so its rounded ends keep their shape: 1
            // % of 400 pixels is 4, drawn as 6. Zero spending draws no fill.
            const QRectF filled(bar.left(), bar.top(), std::max<qreal>(kBarHeight, bar.width() * *share), kBarHeight);
            p.drawRoundedRect(filled, kBarHeight / 2, kBarHeight / 2);
        }
    }
}

}  // namespace tavlen
