/*
 * Lays out and paints a greeting followed by a muted sentence, with a chips widget beside or below
 * it. plan() decides the arrangement for a width, and the height, the chips' position and the
 * painting all come from it, so the three agree. Measuring and drawing must use the same text()
 * and font. No layout manages the chips: resizeEvent() places them by hand.
 */
#include "overview/overview_header.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/t.h"
#include "service/translation.h"

namespace tavlen {

namespace {

// Lays out the text wrapped at `width`; returns its height.
qreal layoutText(QTextLayout& layout, qreal width) {
    const QFontMetricsF fm(layout.font());
    qreal y = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // Before the widget has any room the width may be 0, so the line is given at least 1.
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += fm.lineSpacing();
    }
    layout.endLayout();
    return y;
}

}  // namespace

OverviewHeader::OverviewHeader(std::optional<QString> name, QWidget* chips, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), chips_(chips) {
    if (chips_) chips_->setParent(this);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAccessibleName(text());
}

void OverviewHeader::setName(std::optional<QString> name) {
    if (name == name_) return;
    name_ = std::move(name);
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString OverviewHeader::greeting() const {
    return name_ ? L("Hi, {name}!", {{"name", *name_}}) : L("Hi!");
}

QString OverviewHeader::text() const {
    return greeting() + QLatin1Char(' ') + L("Here is how your tokens are working");
}

qreal OverviewHeader::textHeight(qreal w) const {
    QTextLayout layout(text(), Font::inter(kFont, QFont::Medium));
    return layoutText(layout, w);
}

OverviewHeader::Plan OverviewHeader::plan(qreal w) const {
    const QFontMetricsF fm(Font::inter(kFont, QFont::Medium));
    // Rounded up with a pixel to spare, so that rounding does not wrap text laid out at its own
    // full width.
    const qreal ideal = std::ceil(fm.horizontalAdvance(text())) + 1;
    const QSize cs = chips_ ? chips_->sizeHint() : QSize();
    // With text 400 wide and chips 150, the sum is 562: at width 600 they share a line and the
    // chips start at 412, at 560 the chips drop below the text.
    if (ideal + kGap + cs.width() <= w) {
        const qreal h = std::max<qreal>(fm.lineSpacing(), cs.height());
        return {ideal, fm.lineSpacing(), QPointF(ideal + kGap, (h - cs.height()) / 2), h};
    }
    const qreal tw = std::min(ideal, w);
    const qreal th = textHeight(tw);
    return {tw, th, QPointF(0, th + kGap), th + kGap + cs.height()};
}

int OverviewHeader::heightForWidth(int w) const {
    return int(std::ceil(plan(w).height));
}

QSize OverviewHeader::sizeHint() const {
    return QSize(600, heightForWidth(600));
}

void OverviewHeader::resizeEvent(QResizeEvent*) {
    if (!chips_) return;
    const Plan pl = plan(width());
    chips_->setGeometry(QRectF(pl.chips, QSizeF(chips_->sizeHint())).toRect());
}

void OverviewHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Plan pl = plan(width());
    QTextLayout layout(text(), Font::inter(kFont, QFont::Medium));
    QTextCharFormat fg, muted;
    fg.setForeground(QColor(T::fg()));
    muted.setForeground(QColor(T::muted()));
    const int split = int(greeting().size());
    layout.setFormats({{0, split, fg}, {split, int(text().size()) - split, muted}});
    layoutText(layout, pl.textWidth);
    // Chips below the text have an x of 0. An x above 0 means one shared line, where the text is
    // centred in the row's height.
    const qreal top = chips_ && pl.chips.x() > 0 ? (pl.height - pl.textHeight) / 2 : 0;
    DrawnText::layout(p, layout, QPointF(0, top), QRectF(0, top, pl.textWidth, height() - top));
}

}  // namespace tavlen
