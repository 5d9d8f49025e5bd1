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
                     DrawnText::clampedText(r.text, font, places(r, w).text.width(), DrawnText::kWordsLines);
    setAccessibleDescription(lines.join(QLatin1Char('\n')));
    updateGeometry();
    update();
}

QString MergeResults::mask(const QString& key) {
    return key.left(12) + QStringLiteral("…") + key.right(4);
}

MergeResults::Places MergeResults::places(const MergeResult& r, qreal width) {
    const QFont textFont = Font::inter(kTextFont);
    const QFontMetricsF kf(Font::mono(kKeyFont));
    const qreal lh = QFontMetricsF(textFont).height();
    const qreal keyW = std::ceil(kf.horizontalAdvance(mask(r.key)));
    const qreal keyX = kPadX + kMark + kGap;
    const qreal right = std::max(keyX, width - kPadX);
    // The text takes what it needs up to a little over half the row; a long
    // error wraps there, a few lines of it, the last cut where more is left.
    const qreal natural =
        std::ceil(TextBlock::naturalWidth(DrawnText::clampedPart(r.text, DrawnText::kWordsLines), textFont));
    const qreal beside = std::floor(right - keyX - keyW - kGap);
    Places at;
    at.stacked = beside < std::min(natural, kTextLeast);
    if (!at.stacked) {
        const qreal textW = std::max<qreal>(1, std::min({natural, std::ceil(width * 0.55), beside}));
        const int n = DrawnText::clampedLines(r.text, textFont, textW, DrawnText::kWordsLines);
        at.height = std::ceil(2 * kPadY + std::max<qreal>(kMark, n * lh));
        at.mark = QRectF(kPadX, at.height / 2 - kMark / 2, kMark, kMark);
        at.key = QRectF(keyX, 0, right - textW - kGap - keyX, at.height);
        at.text = QRectF(right - textW, kPadY, textW, n * lh);
        return at;
    }
    // Too narrow for both on one line: the key keeps its line, whole, with
    // the mark, and the text follows under it from the key's edge.
    const qreal keyLine = std::max<qreal>(kMark, kf.height());
    const qreal textW = std::max<qreal>(1, std::min(natural, right - keyX));
    const int n = DrawnText::clampedLines(r.text, textFont, textW, DrawnText::kWordsLines);
    at.height = std::ceil(2 * kPadY + keyLine + kTextUnderKey + n * lh);
    at.mark = QRectF(kPadX, kPadY + keyLine / 2 - kMark / 2, kMark, kMark);
    at.key = QRectF(keyX, kPadY, right - keyX, keyLine);
    at.text = QRectF(keyX, kPadY + keyLine + kTextUnderKey, textW, n * lh);
    return at;
}

int MergeResults::heightForWidth(int w) const {
    if (results_.isEmpty()) return 0;
    qreal h = qreal(results_.size() - 1);
    for (const MergeResult& r : results_) h += places(r, w).height;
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
    const qreal lh = QFontMetricsF(textFont).height();
    qreal top = 0;
    for (int i = 0; i < results_.size(); ++i) {
        const MergeResult& r = results_[i];
        if (i > 0) top += 1;
        const Places at = places(r, width());
        if (i > 0) p.fillRect(QRectF(1, top - 1, width() - 2, 1), T::line(Hairline::kOpacity));
        // The pass or fail mark, drawn as the design's check mark draws it.
        const QColor c = r.ok ? T::success() : T::danger();
        QColor disc = c;
        disc.setAlphaF(c.alphaF() * 0.15f);
        const QRectF mark = at.mark.translated(0, top);
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(mark);
        const qreal g = 11;
        Icon::paint(p, QRectF(mark.center().x() - g / 2, mark.center().y() - g / 2, g, g), r.ok ? Ph::check : Ph::x,
                    PhWeight::bold, c);

        p.setFont(textFont);
        p.setPen(r.ok ? T::fg() : T::danger());
        DrawnText::clamped(p, at.text.translated(0, top), at.stacked ? Qt::AlignLeft : Qt::AlignRight, r.text,
                           DrawnText::kWordsLines, lh, TextFit::elide);
        // All sixteen characters the mask keeps are the key as the user
        // knows it: it is never cut further.
        p.setFont(keyFont);
        p.setPen(T::muted());
        DrawnText::line(p, at.key.translated(0, top), Qt::AlignLeft | Qt::AlignVCenter, mask(r.key));
        top += at.height;
    }
    p.setPen(QPen(T::line(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, kRadius, kRadius);
}

}  // namespace tavlen
