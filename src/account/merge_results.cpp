#include "account/merge_results.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/hairline.h"
#include "design/icon.h"
#include "design/t.h"
#include "design/text_block.h"

namespace tavlen {

MergeResults::MergeResults(QWidget* parent) : QWidget(parent) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void MergeResults::setResults(QList<MergeResult> results) {
    results_ = std::move(results);
    // What a screen reader reads: each key masked, and the lines of its
    // text, as they are drawn.
    const QFont font = Font::inter(kTextFont);
    const int w = width() > 0 ? width() : sizeHint().width();
    QStringList lines;
    for (const MergeResult& r : results_)
        lines << mask(r.key) + QStringLiteral(": ") +
                     DrawnText::clampedText(r.text, font, std::max<qreal>(1, textWidth(r, w)), DrawnText::kWordsLines);
    setAccessibleDescription(lines.join(QLatin1Char('\n')));
    updateGeometry();
    update();
}

QString MergeResults::mask(const QString& key) {
    return key.left(12) + QStringLiteral("…") + key.right(4);
}

qreal MergeResults::textWidth(const MergeResult& r, qreal width) {
    // The text takes what it needs up to a little over half the row; a long
    // error wraps there, a few lines of it, the last cut where more is left.
    const qreal natural =
        TextBlock::naturalWidth(DrawnText::clampedPart(r.text, DrawnText::kWordsLines), Font::inter(kTextFont));
    return std::ceil(std::min(natural, std::max<qreal>(0, width * 0.55)));
}

qreal MergeResults::rowHeight(const MergeResult& r, qreal width) {
    const QFont font = Font::inter(kTextFont);
    const qreal text = DrawnText::clampedLines(r.text, font, std::max<qreal>(1, textWidth(r, width)),
                                               DrawnText::kWordsLines) *
                       QFontMetricsF(font).height();
    return std::ceil(2 * kPadY + std::max<qreal>(kMark, text));
}

int MergeResults::heightForWidth(int w) const {
    if (results_.isEmpty()) return 0;
    qreal h = qreal(results_.size() - 1);
    for (const MergeResult& r : results_) h += rowHeight(r, w);
    return int(h);
}

QSize MergeResults::sizeHint() const {
    return QSize(400, heightForWidth(400));
}

void MergeResults::paintEvent(QPaintEvent*) {
    if (results_.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QFont keyFont = Font::mono(kKeyFont), textFont = Font::inter(kTextFont);
    const QFontMetricsF kf(keyFont);
    qreal top = 0;
    for (int i = 0; i < results_.size(); ++i) {
        const MergeResult& r = results_[i];
        if (i > 0) top += 1;
        const qreal rh = rowHeight(r, width());
        if (i > 0) p.fillRect(QRectF(1, top - 1, width() - 2, 1), T::line(Hairline::kOpacity));
        const qreal cy = top + rh / 2;
        // The pass or fail mark, drawn as the design's check mark draws it.
        const QColor c = r.ok ? T::success() : T::danger();
        QColor disc = c;
        disc.setAlphaF(c.alphaF() * 0.15f);
        const QRectF mark(kPadX, cy - kMark / 2, kMark, kMark);
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(mark);
        const qreal g = 11;
        Icon::paint(p, QRectF(mark.center().x() - g / 2, mark.center().y() - g / 2, g, g), r.ok ? Ph::check : Ph::x,
                    PhWeight::bold, c);

        const qreal textW = textWidth(r, width());
        const qreal right = width() - kPadX;
        p.setFont(textFont);
        p.setPen(r.ok ? T::fg() : T::danger());
        const qreal lh = QFontMetricsF(textFont).height();
        const int n = DrawnText::clampedLines(r.text, textFont, textW, DrawnText::kWordsLines);
        DrawnText::clamped(p, QRectF(right - textW, top + kPadY, textW, n * lh), Qt::AlignRight, r.text,
                           DrawnText::kWordsLines, lh, TextFit::elide);
        const qreal keyX = mark.right() + kGap;
        const qreal keyW = std::max<qreal>(0, right - textW - kGap - keyX);
        p.setFont(keyFont);
        p.setPen(T::muted());
        DrawnText::line(p, QRectF(keyX, top, keyW, rh), Qt::AlignLeft | Qt::AlignVCenter, mask(r.key), TextFit::elide);
        top += rh;
    }
    p.setPen(QPen(T::line(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, kRadius, kRadius);
}

}  // namespace tavlen
