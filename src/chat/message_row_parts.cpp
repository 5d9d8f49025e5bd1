#include "chat/message_row_parts.h"

#include <QHash>
#include <QUrl>
#include <cmath>

#include "design/anim.h"
#include "design/theme.h"

namespace tavlen {

namespace MessageRowParts {

void roundedFill(QPainter& p, const QRectF& r, qreal radius, const QColor& fill) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, fill);
}

// A 1-point border drawn inside the shape.
void innerBorder(QPainter& p, const QRectF& r, qreal radius, const QColor& colour) {
    QPainterPath path;
    const QRectF in = r.adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(in, std::max<qreal>(0, radius - 0.5), std::max<qreal>(0, radius - 0.5));
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 1));
    p.drawPath(path);
    p.restore();
}

bool openableLink(const QString& link) {
    const QString scheme = QUrl(link).scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

// The widest line of a plain text, never more than `cap` (a long line is
// not measured past what can be shown).
qreal naturalWidth(const QString& text, const QFont& font, qreal cap) {
    const QFontMetricsF fm(font);
    qreal widest = 0;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) end = text.size();
        const qsizetype len = end - start;
        // A glyph is at least about a third of the size wide.
        if (len * fm.averageCharWidth() * 0.3 > cap) return cap;
        widest = std::max(widest, fm.horizontalAdvance(QStringView(text).mid(start, len).toString()));
        if (widest >= cap) return cap;
        start = end + 1;
    }
    return widest;
}

// The pulse of the caret: 0.7 s each way, ease-in-out, forever.
qreal caretPulse() {
    if (AnimClock::instant()) return 1;
    const double t = AnimClock::now();
    double u = std::fmod(t, 1.4) / 0.7;
    if (u > 1) u = 2 - u;
    return Curve::bezier(0.42, 0, 0.58, 1).ease(u);
}

// Draws the face through an image of its own: the face's painter routine
// places its eyes correctly only on an untranslated painter. A still face is
// drawn once per size, density and theme and then only copied.
void paintFace(QPainter& p, const QRectF& frame, FaceState state, double now) {
    const auto [drawnState, t] = TavlenFace::drawn(state, Motion::reduced() || AnimClock::instant(), now);
    const qreal size = frame.width();
    const qreal halo = std::ceil(TavlenFace::halo(size));
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const bool still = drawnState == FaceState::still;
    static QHash<QString, QImage> stills;
    const QString key = QStringLiteral("%1|%2|%3").arg(size).arg(dpr).arg(Theme::dark());
    if (still) {
        if (auto it = stills.constFind(key); it != stills.constEnd()) {
            p.drawImage(frame.topLeft() - QPointF(halo, halo), *it);
            return;
        }
    }
    const int side = int(std::ceil((size + 2 * halo) * dpr));
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    {
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        TavlenFace::paint(ip, QRectF(halo, halo, size, size), t, drawnState);
    }
    p.drawImage(frame.topLeft() - QPointF(halo, halo), img);
    if (still) stills.insert(key, img);
}

}  // namespace MessageRowParts

}  // namespace tavlen
