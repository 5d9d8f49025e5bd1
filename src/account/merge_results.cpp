#include "account/merge_results.h"

#include <QPainter>
#include <cmath>

#include "design/fonts.h"
#include "design/hairline.h"
#include "design/icon.h"
#include "design/t.h"

namespace tavlen {

MergeResults::MergeResults(QWidget* parent) : QWidget(parent) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void MergeResults::setResults(QList<MergeResult> results) {
    results_ = std::move(results);
    updateGeometry();
    update();
}

QString MergeResults::mask(const QString& key) {
    return key.left(12) + QStringLiteral("…") + key.right(4);
}

qreal MergeResults::rowHeight() const {
    const QFontMetricsF fm(Font::inter(kTextFont));
    return std::ceil(2 * kPadY + std::max<qreal>(kMark, fm.height()));
}

int MergeResults::heightForWidth(int) const {
    if (results_.isEmpty()) return 0;
    return int(results_.size() * rowHeight() + (results_.size() - 1));
}

QSize MergeResults::sizeHint() const {
    return QSize(400, heightForWidth(400));
}

void MergeResults::paintEvent(QPaintEvent*) {
    if (results_.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal rh = rowHeight();
    const QFont keyFont = Font::mono(kKeyFont), textFont = Font::inter(kTextFont);
    const QFontMetricsF kf(keyFont), tf(textFont);
    for (int i = 0; i < results_.size(); ++i) {
        const MergeResult& r = results_[i];
        const qreal top = i * (rh + 1);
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

        const qreal textW = std::min(tf.horizontalAdvance(r.text), width() * 0.55);
        const qreal right = width() - kPadX;
        p.setFont(textFont);
        p.setPen(r.ok ? T::fg() : T::danger());
        p.drawText(QRectF(right - textW, top, textW, rh), Qt::AlignRight | Qt::AlignVCenter,
                   tf.elidedText(r.text, Qt::ElideRight, textW));
        const qreal keyX = mark.right() + kGap;
        const qreal keyW = std::max<qreal>(0, right - textW - kGap - keyX);
        p.setFont(keyFont);
        p.setPen(T::muted());
        p.drawText(QRectF(keyX, top, keyW, rh), Qt::AlignLeft | Qt::AlignVCenter,
                   kf.elidedText(mask(r.key), Qt::ElideRight, keyW));
    }
    p.setPen(QPen(T::line(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, kRadius, kRadius);
}

}  // namespace tavlen
