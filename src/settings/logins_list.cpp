/*
 * Paints sign-in rows from texts prepared in `setLogins`. `layoutRow` decides the geometry of one
 * row for a given width, and `heightForWidth`, `wrapped` and `paintEvent` all go through it, so
 * measuring and painting agree on where a row breaks. Its boxes start at the row's own top, and
 * painting shifts them down by the running offset.
 */
#include "settings/logins_list.h"

#include <QPainter>
#include <cmath>

#include "design/fonts.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/fmt.h"

namespace tavlen {

LoginsList::LoginsList(QWidget* parent) : QWidget(parent) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void LoginsList::setLogins(const QList<J>& logins) {
    rows_.clear();
    QStringList spoken;
    for (const J& l : logins) {
        Row r;
        r.device = Fmt::device(l["ua"].str());
        r.place = l["ip"].str(QStringLiteral("—")) + QStringLiteral(" · ") + Fmt::when(l["at"].str(QString()));
        spoken << r.device + QStringLiteral(", ") + r.place;
        rows_ << r;
    }
    // The rows are painted rather than child widgets, so their text reaches assistive tools
    // through this description, one line per row.
    setAccessibleDescription(spoken.join(QLatin1Char('\n')));
    updateGeometry();
    update();
}

LoginsList::RowBox LoginsList::layoutRow(const Row& r, qreal width) const {
    const QFont df = Font::inter(kDeviceFont), pf = Font::mono(kPlaceFont);
    // Rounding up keeps a fractional width from wrapping the text's last word; the cap makes a
    // text wider than the row wrap instead.
    const qreal dw = std::min(std::ceil(TextBlock::naturalWidth(r.device, df)), width);
    const qreal pw = std::min(std::ceil(TextBlock::naturalWidth(r.place, pf)), width);
    const qreal dh = std::ceil(TextBlock::measure(r.device, df, dw, 0));
    const qreal ph = std::ceil(TextBlock::measure(r.place, pf, pw, 0));
    RowBox b;
    // A 150-pixel device and a 200-pixel place need 150 + 16 + 200 = 366: side by side at width
    // 400, stacked at 300.
    if (dw + kGap + pw <= width) {
        const qreal h = std::max(dh, ph);
        b.device = QRectF(0, kPadY + (h - dh) / 2, dw, dh);
        b.place = QRectF(dw + kGap, kPadY + (h - ph) / 2, pw, ph);
        b.height = h + 2 * kPadY;
    } else {
        b.device = QRectF(0, kPadY, dw, dh);
        b.place = QRectF(0, kPadY + dh + kGap, pw, ph);
        b.height = dh + kGap + ph + 2 * kPadY;
    }
    return b;
}

bool LoginsList::wrapped(int row, int w) const {
    const RowBox b = layoutRow(rows_.at(row), w);
    // Side by side the two boxes overlap vertically; stacked, the place starts `kGap` below the
    // device's bottom.
    return b.place.top() >= b.device.bottom();
}

int LoginsList::heightForWidth(int w) const {
    qreal h = 0;
    for (const Row& r : rows_) h += layoutRow(r, w).height;
    // Each hairline takes one pixel of its own, so three rows add two.
    return int(std::ceil(h + hairlineCount()));
}

QSize LoginsList::sizeHint() const {
    return QSize(400, heightForWidth(400));
}

void LoginsList::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont df = Font::inter(kDeviceFont), pf = Font::mono(kPlaceFont);
    qreal y = 0;
    for (int i = 0; i < rows_.size(); ++i) {
        const RowBox b = layoutRow(rows_.at(i), width());
        if (QRectF(0, y, width(), b.height).intersects(QRectF(e->rect()))) {
            TextBlock::paint(p, b.device.translated(0, y), rows_.at(i).device, df, T::fg(), 0, Qt::AlignLeft, false);
            TextBlock::paint(p, b.place.translated(0, y), rows_.at(i).place, pf, T::muted(), 0, Qt::AlignLeft, false);
        }
        // The offset advances for rows outside the exposed area too, or the later ones would be
        // painted too high.
        y += b.height;
        if (i + 1 < rows_.size()) {
            p.fillRect(QRectF(0, y, width(), 1), T::line(0.6));
            y += 1;
        }
    }
}

}  // namespace tavlen
