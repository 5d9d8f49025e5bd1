#include "chat/starter_cards.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "design/composer_paint.h"
#include "design/drawn_text.h"
#include "design/card_shadow.h"
#include "design/solid_shape.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"
#include "design/theme.h"

namespace tavlen {

namespace {

qreal layoutCard(QTextLayout& layout, const QString& text, const QFont& font, qreal width, qreal gap) {
    layout.setText(text);
    layout.setFont(font);
    return DrawnText::breakLines(layout, {.width = width, .spacing = gap});
}

// The two values of the foreground (#F2F2F3 dark, #111111 light) at `alpha`.
QColor fgAt(qreal alpha) {
    QColor c = Theme::dark() ? QColor(0xF2, 0xF2, 0xF3) : QColor(0x11, 0x11, 0x11);
    c.setAlphaF(alpha);
    return c;
}

}  // namespace

StarterCard::StarterCard(const Starter& starter, std::function<void()> action, QWidget* parent)
    : ShellButton(0.99, kHoverSeconds, parent), starter_(starter) {
    setAction(std::move(action));
    setAccessibleName(starter_.id);
    // The line under the title, which says what the starter asks.
    setAccessibleDescription(starter_.text);
}

int StarterCard::cardHeightForWidth(int w) const {
    const bool narrow = ComposerPaint::narrow(this);
    const qreal textW = std::max<qreal>(1, w - 2 * kPad - kTile - kGap);
    // A title too long for a narrow card wraps and the card grows.
    QTextLayout titleLayout;
    const qreal titleH =
        layoutCard(titleLayout, starter_.id, Font::inter(narrow ? kNarrowTitle : kWideTitle, QFont::Medium), textW, 0);
    QTextLayout layout;
    const qreal desc =
        layoutCard(layout, starter_.text, Font::inter(narrow ? kNarrowText : kWideText), textW, kLineGap);
    const qreal content = std::max(kTile, std::max<qreal>(titleH, kArrow) + kTextGap + desc);
    return int(std::ceil(2 * kPad + content));
}

void StarterCard::paintEvent(QPaintEvent* e) {
    // A repaint only outside the panel's rounded corners (a moving
    // background there) has nothing of the card to show.
    if (!clip_.isEmpty() && !e->region().intersects(clipPixels_.of(clip_))) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    applyPress(p);
    if (!clip_.isEmpty()) p.setClipPath(clip_);
    const qreal h = hover();
    const bool narrow = ComposerPaint::narrow(this);
    if (h > 0.001) p.fillRect(rect(), fgAt(0.035 * h));

    // A repaint of a corner alone (the field moving under the panel's
    // smoothed edge) draws neither the tile nor the texts: laying the texts
    // out is most of what a card's paint costs. Two pixels more on each
    // side hold them while a press shrinks the drawing.
    const QRegion& parts = e->region();
    const QRectF tile(kPad, kPad, kTile, kTile);
    if (parts.intersects(tile.toAlignedRect().adjusted(-2, -2, 2, 2))) {
        p.setPen(Qt::NoPen);
        p.setBrush(mix(fgAt(0.06), T::brand(0.12), h));
        p.drawRoundedRect(tile, kTileRadius, kTileRadius);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(mix(T::line(), T::brand(0.3), h), 1));
        p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), kTileRadius - 0.5, kTileRadius - 0.5);
        Icon::paint(p,
                    QRectF(tile.center().x() - kTileIcon / 2, tile.center().y() - kTileIcon / 2, kTileIcon, kTileIcon),
                    starter_.icon, PhWeight::duotone, mix(T::muted(), T::brand(), h));
    }

    const qreal x = kPad + kTile + kGap;
    const qreal textW = std::max<qreal>(1, width() - x - kPad);
    // The hover's arrow may follow a full title past the texts' side.
    const QRect texts =
        QRectF(x, 0, (h > 0.001 ? width() : x + textW) - x, height()).toAlignedRect().adjusted(-2, -2, 2, 2);
    if (!parts.intersects(texts)) return;
    const QFont title = Font::inter(narrow ? kNarrowTitle : kWideTitle, QFont::Medium);
    QTextLayout titleLayout;
    const qreal titleH = layoutCard(titleLayout, starter_.id, title, textW, 0);
    const qreal rowH = std::max<qreal>(titleH, kArrow);
    p.setPen(T::fg());
    DrawnText::layout(p, titleLayout, QPointF(x, kPad + (rowH - titleH) / 2),
                      QRectF(x, kPad, textW, std::max<qreal>(rowH, titleH)));
    if (h > 0.001 && titleLayout.lineCount() > 0) {
        // The arrow follows the title's last line.
        const QTextLine last = titleLayout.lineAt(titleLayout.lineCount() - 1);
        const qreal lineTop = kPad + (rowH - titleH) / 2 + last.y();
        p.save();
        p.setOpacity(h);
        const qreal ax = x + last.naturalTextWidth() + kArrowGap - kArrowShift * (1 - h);
        Icon::paint(p, QRectF(ax, lineTop + (last.height() - kArrow) / 2, kArrow, kArrow), Ph::arrowRight,
                    PhWeight::regular, T::muted());
        p.restore();
    }
    QTextLayout layout;
    layoutCard(layout, starter_.text, Font::inter(narrow ? kNarrowText : kWideText), textW, kLineGap);
    p.setPen(T::muted());
    const qreal textTop = kPad + rowH + kTextGap;
    DrawnText::layout(p, layout, QPointF(x, textTop), QRectF(x, textTop, textW, height() - textTop));
}

StarterCards::StarterCards(Store& store, QWidget* parent) : QWidget(parent) {
    for (const Starter& s : Starter::starters()) {
        Store* st = &store;
        cards_ << new StarterCard(
            s, [st, s] { Starter::pick(*st, s); }, this);
    }
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QMargins StarterCards::outset() {
    return {32, 8, 32, 48};
}

QRect StarterCards::panel() const {
    return rect().marginsRemoved(outset());
}

bool StarterCards::stacked() const {
    return ComposerPaint::narrow(this);
}

int StarterCards::panelHeightForWidth(int w) const {
    if (stacked()) {
        int h = 0;
        for (const StarterCard* c : cards_) h += c->cardHeightForWidth(w);
        return h + int(cards_.size()) - 1;
    }
    const int n = int(cards_.size());
    const int cw = (w - (n - 1)) / n;
    int h = 0;
    for (const StarterCard* c : cards_) h = std::max(h, c->cardHeightForWidth(cw));
    return h;
}

bool StarterCards::event(QEvent* e) {
    if (e->type() == Breakpoints::changeEvent()) {
        updateGeometry();
        place();
    }
    return QWidget::event(e);
}

void StarterCards::resizeEvent(QResizeEvent*) {
    place();
}

void StarterCards::place() {
    const QRect p = panel();
    const int n = int(cards_.size());
    QPainterPath outline;
    outline.addRoundedRect(QRectF(p), kRadius, kRadius);
    if (stacked()) {
        int y = p.top();
        for (StarterCard* c : cards_) {
            const int h = c->cardHeightForWidth(p.width());
            c->setGeometry(p.left(), y, p.width(), h);
            y += h + 1;
        }
    } else {
        const int cw = (p.width() - (n - 1)) / n;
        int x = p.left();
        for (int i = 0; i < n; ++i) {
            // The last card takes what the division left over.
            const int w = i == n - 1 ? p.right() + 1 - x : cw;
            cards_[i]->setGeometry(x, p.top(), w, p.height());
            x += w + 1;
        }
    }
    for (StarterCard* c : cards_) c->setClip(outline.translated(-QPointF(c->pos())));
    update();
}

void StarterCards::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(panel());
    const bool dark = Theme::dark();
    CardShadow::paint(p, box, kRadius, QColor(0, 0, 0, int(255 * (dark ? 0.5 : 0.12))), 22, QPointF(0, 16),
                      e->region());
    CardShadow::paint(p, box, kRadius, QColor(0, 0, 0, int(255 * (dark ? 0.4 : 0.03))), 1, QPointF(0, 1),
                      e->region());
    // A repaint of what lies under the shadow alone (a moving background)
    // leaves the panel as it is.
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    if (!e->region().intersects(panelPixels_.of(shape))) return;
    p.fillPath(shape, T::card());
    p.save();
    p.setClipPath(shape);
    for (int i = 1; i < cards_.size(); ++i) {
        const QRect c = cards_[i]->geometry();
        if (stacked())
            p.fillRect(QRectF(box.left(), c.top() - 1, box.width(), 1), T::line());
        else
            p.fillRect(QRectF(c.left() - 1, box.top(), 1, box.height()), T::line());
    }
    p.restore();
    p.setPen(QPen(T::line(0.7), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
}

}  // namespace tavlen
