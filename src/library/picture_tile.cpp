/*
 * Paints one grid cell from the back to the front: the rounded background, the image, then the
 * caption bar or, while picking, the selection mark. It keeps no state of its own; the caller
 * passes each fraction in Look, so an animation is a run of repaints with changing numbers. The
 * painter is saved first and restored last, which undoes the press scale and the clip before the
 * next cell.
 */
#include "library/picture_tile.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"
#include "service/chat_meta.h"

namespace tavlen {

QString Tile::captionText(const Picture& picture) {
    if (!picture.chatId) return QStringLiteral("Sketchworks");
    return ChatMeta::shownTitle(picture.chatTitle.value_or(picture.prompt));
}

// Takes the largest centred square: an image of 300 by 200 gives a side of 200 at x 50, y 0, so 50
// is cut from each end.
QRectF Tile::coverSource(const QSizeF& image) {
    if (image.isEmpty()) return {};
    const qreal side = std::min(image.width(), image.height());
    return QRectF((image.width() - side) / 2, (image.height() - side) / 2, side, side);
}

void Tile::paint(QPainter& p, const QRectF& cell, const Picture& picture, const QImage& image, const Look& look) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scales about the cell's centre. Without the two moves the cell would slide towards the
    // painter's origin as it shrinks.
    if (look.press != 1) {
        const QPointF c = cell.center();
        p.translate(c);
        p.scale(look.press, look.press);
        p.translate(-c);
    }
    QPainterPath outline;
    outline.addRoundedRect(cell, kRadius, kRadius);
    p.setClipPath(outline);
    p.fillRect(cell, T::surface2());

    if (!image.isNull()) {
        // Fully selected, s is 0.94: a 200-point cell shows a 188-point image with 6 points of
        // background on each side.
        const qreal s = 1 - (1 - kSelectedScale) * look.selected;
        const QPointF c = cell.center();
        const QRectF target(c.x() - cell.width() * s / 2, c.y() - cell.height() * s / 2, cell.width() * s,
                            cell.height() * s);
        // The inner save confines the second clip to the image; intersecting keeps the cell's own
        // outline in force as well.
        p.save();
        if (look.selected > 0) {
            QPainterPath rounded;
            const qreal r = kSelectedRadius * look.selected;
            rounded.addRoundedRect(target, r, r);
            p.setClipPath(rounded, Qt::IntersectClip);
        }
        p.drawImage(target, image, coverSource(image.size()));
        p.restore();
    }

    if (look.caption > 0 && !look.picking) {
        const QFont font = Font::inter(kCaptionFont);
        const QFontMetricsF fm(font);
        const qreal h = std::max(kCaptionIcon, fm.height()) + 2 * kCaptionPadY;
        const QRectF bar(cell.left(), cell.bottom() - h, cell.width(), h);
        p.setOpacity(look.caption);
        p.fillRect(bar, QColor(0, 0, 0, int(255 * kCaptionShade)));
        const QRectF icon(bar.left() + kCaptionPadX, bar.center().y() - kCaptionIcon / 2, kCaptionIcon, kCaptionIcon);
        Icon::paint(p, icon, picture.chatId ? Ph::chatText : Ph::magicWand, PhWeight::regular, Qt::white);
        const qreal textLeft = icon.right() + kCaptionGap;
        // Pads, icon and gap take 40 points, so a narrower cell would give a negative width; it
        // becomes 0.
        const qreal textWidth = std::max<qreal>(0, bar.right() - kCaptionPadX - textLeft);
        p.setFont(font);
        p.setPen(Qt::white);
        // The caption is the chat's title or the prompt: outside text, cut at its end.
        DrawnText::line(p, QRectF(textLeft, bar.top(), textWidth, bar.height()), Qt::AlignVCenter | Qt::AlignLeft,
                        captionText(picture), TextFit::elide);
        p.setOpacity(1);
    }

    if (look.picking) {
        const QRectF mark(cell.left() + kMarkInset, cell.top() + kMarkInset, kMark, kMark);
        const QColor rest(0, 0, 0, int(255 * 0.35));
        p.setPen(Qt::NoPen);
        p.setBrush(mix(rest, T::brand(), look.selected));
        p.drawEllipse(mark);
        QPen ring(QColor(255, 255, 255, int(255 * 0.9)), kMarkBorder);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path. Moving the ring in by half its width, 0.75, makes its
        // outer edge meet the disc's.
        const qreal in = kMarkBorder / 2;
        p.drawEllipse(mark.adjusted(in, in, -in, -in));
        if (look.selected > 0) {
            p.setOpacity(look.selected);
            const QRectF check(mark.center().x() - kCheck / 2, mark.center().y() - kCheck / 2, kCheck, kCheck);
            Icon::paint(p, check, Ph::check, PhWeight::bold, Qt::white);
            p.setOpacity(1);
        }
    }
    p.restore();
}

}  // namespace tavlen
