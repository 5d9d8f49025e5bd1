/*
 * Draws one transcript row from the rectangles and layouts the row already holds, without changing
 * them, so a layout must come before a paint. `paint` applies the appear effect, turns the clip
 * into row coordinates, hands over to the user or the answer painter by role, and then draws the
 * action buttons on top with an opacity of their own. In an answer, `content()` picks one of
 * typing, text and failure, while the header, the tool steps and the picture are drawn whatever it
 * says. A null rectangle for the bubble, steps, caret or picture means the part is absent.
 */
#include "chat/message_row.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QWidget>
#include <cmath>

#include "agent/tool_steps_view.h"
#include "chat/feedback_button.h"
#include "chat/markdown_document.h"
#include "chat/md_chars.h"
#include "design/drawn_text.h"
#include "design/md_text_flow.h"
#include "chat/message_pictures.h"
#include "chat/reveal.h"
#include "design/effects.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/reveal.h"
#include "design/t.h"
#include "design/theme.h"
#include "engine/library.h"
#include "chat/message_row_parts.h"

namespace tavlen {

using namespace MessageRowParts;

// ---- Painting -----------------------------------------------------------------

void MessageRow::paint(QPainter& p, const QPointF& origin, const QRectF& clip) const {
    p.save();
    const Reveal::Look look = Reveal::lookAt(appear_.value(), kAppearDistance);
    // The appear offset joins the origin here, so everything below draws as if the row's corner
    // were at (0, 0).
    p.translate(origin + QPointF(0, look.offset));
    // Scales about the row's centre. In a row 600 wide at scale 0.98 the centre stays at x = 300
    // and the left edge lands at x = 6.
    if (look.scale != 1) {
        const QPointF c(width_ / 2, height_ / 2);
        p.translate(c);
        p.scale(look.scale, look.scale);
        p.translate(-c);
    }
    // Multiplied into the painter's opacity, not set over it, so a fade the caller has already
    // applied still counts.
    p.setOpacity(p.opacity() * look.opacity);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Only the origin is taken off, not the appear offset or scale. A null clip stays null, which
    // the header test in `paintAssistant` relies on.
    const QRectF local = clip.translated(-origin);
    if (msg_.role == Message::Role::user)
        paintUser(p, local);
    else
        paintAssistant(p, local);
    // The actions row.
    const qreal opacity = actionsOpacity();
    if (opacity > 0.001) {
        p.save();
        p.setOpacity(p.opacity() * opacity);
        for (const ActionButton* b : actionButtons()) b->paint(p);
        p.restore();
    }
    p.restore();
}

// Thumbnails come before the bubble test, so a message of pictures alone still shows them; chips
// and text need the bubble.
void MessageRow::paintUser(QPainter& p, const QRectF& clip) const {
    for (const auto& [r, img] : thumbs_) {
        QPainterPath path;
        path.addRoundedRect(r, kThumbRadius, kThumbRadius);
        p.save();
        // Intersecting keeps the repaint clip already on the painter; replacing it would let the
        // image draw outside the area being repainted.
        p.setClipPath(path, Qt::IntersectClip);
        p.drawImage(r, img);
        p.restore();
    }
    if (bubble_.isNull()) return;
    roundedFill(p, bubble_, kBubbleRadius, T::bubble());
    innerBorder(p, bubble_, kBubbleRadius, T::line());
    const QFont chipFont = Font::mono(kChipTextSize);
    const QFontMetricsF chipFm(chipFont);
    // Stops at the shorter of the two lists, so a mismatch between laid-out chips and file names
    // never indexes past either.
    for (size_t i = 0; i < chips_.size() && i < size_t(msg_.files.size()); ++i) {
        const QRectF& c = chips_[i];
        roundedFill(p, c, kChipRadius, T::bg(0.6));
        innerBorder(p, c, kChipRadius, T::line());
        const QRectF icon(c.left() + kChipPadX, c.center().y() - kChipIcon / 2, kChipIcon, kChipIcon);
        Icon::paint(p, icon, Ph::fileText, PhWeight::regular, T::muted());
        // For a chip from x = 0 to 160 the icon ends at 22, the name starts at 28, and 124 points
        // remain for it.
        const qreal room = c.right() - kChipPadX - icon.right() - kChipSpacing;
        p.setFont(chipFont);
        p.setPen(T::fg());
        DrawnText::line(p, QRectF(icon.right() + kChipSpacing, c.top(), room + 1, c.height()),
                        Qt::AlignVCenter | Qt::AlignLeft, msg_.files[int(i)], TextFit::elide, Qt::ElideMiddle);
    }
    if (text_ && !textRect_.isNull()) {
        p.setPen(T::fg());
        // When the selection is not in this text, the empty range 0 to 0 is passed below.
        const bool sel = selBlock_ == kUserText;
        // A long text draws only what the clip shows.
        const QRectF area = textLaid_.size() > MdTextFlow::kDeferChars ? clip : QRectF();
        text_->draw(&p, textRect_.topLeft(), area, sel ? selFrom_ : 0, sel ? selTo_ : 0, T::link(0.3));
    }
}

void MessageRow::paintAssistant(QPainter& p, const QRectF& clip) const {
    // Read once, so the face and the shimmer show the same instant within a frame.
    const double now = FaceMotion::now();
    // Header: face, "Агент", the model; drawn when the repaint reaches it
    // (a moving drawing over the transcript repaints small parts of it).
    const qreal reach = TavlenFace::halo(kHeaderFace) + 16;  // its glow, and the rise as it appears
    // A null clip means no limit here; it needs its own test because `intersects` is false for a
    // null rectangle.
    if (clip.isNull() || clip.intersects(header_.adjusted(-reach, -reach, reach, reach))) {
        const QRectF face(0, header_.center().y() - kHeaderFace / 2, kHeaderFace, kHeaderFace);
        paintFace(p, face, faceState(), now);
        const QFont font = Font::inter(kHeaderTextSize, QFont::Medium);
        const QFontMetricsF fm(font);
        p.setFont(font);
        p.setPen(T::muted());
        const QString agent = QStringLiteral("Агент");
        qreal x = face.right() + kHeaderSpacing;
        DrawnText::line(p, QRectF(x, header_.top(), fm.horizontalAdvance(agent) + 1, header_.height()),
                        Qt::AlignVCenter | Qt::AlignLeft, agent);
        x += fm.horizontalAdvance(agent) + kHeaderSpacing;
        if (msg_.model) {
            const QString model = QStringLiteral("\u00B7 ") + *msg_.model;
            // In a narrow column the label can already pass the header's right edge; the clamp
            // keeps the model's width from going negative.
            const qreal room = std::max<qreal>(0, header_.right() - x);
            p.setPen(T::muted(0.7));
            DrawnText::line(p, QRectF(x, header_.top(), room, header_.height()), Qt::AlignVCenter | Qt::AlignLeft,
                            model, TextFit::elide);
        }
    }
    if (!stepsRect_.isNull() && steps_) steps_->paint(p, stepsRect_.topLeft(), clip, AnimClock::now());
    switch (content()) {
        case Content::none:
            break;
        case Content::typing: {
            const QRectF face(0, content_.top() + kTypingPad, kTypingFace, kTypingFace);
            // Always the thinking face here, whatever `faceState()` gives the header.
            paintFace(p, face, FaceState::thinking, now);
            const QFontMetricsF fm(Font::inter(kShimmerSize));
            const QPointF at(face.right() + kTypingSpacing, face.center().y() - fm.height() / 2);
            Shimmer::paint(p, at, QStringLiteral("Пишет…"), kShimmerSize,
                           AnimClock::busySignsStill() ? 0.0 : Shimmer::phase(now));
            break;
        }
        case Content::text:
            if (doc_) {
                doc_->paint(&p, content_.topLeft(), clip);
                // Drawn after the document so that the buttons lie over their code blocks. Their
                // rectangles are in row coordinates, like the clip.
                for (const auto& [i, b] : codeCopy_)
                    if (b->rect.intersects(clip)) b->paint(p);
            }
            if (!caret_.isNull()) {
                // The pulse drives opacity from 0.25 to 1 and radius from 3.2 to 4 together. At
                // half pulse that is 0.625 and 3.6; with animations instant the pulse is 1, a full
                // steady dot.
                const qreal e = caretPulse();
                const qreal opacity = 0.25 + 0.75 * e;
                const qreal scale = 0.8 + 0.2 * e;
                const QPointF c = caret_.center();
                const qreal r = kCaretSize / 2 * scale;
                p.save();
                p.setOpacity(p.opacity() * opacity);
                p.setPen(Qt::NoPen);
                p.setBrush(T::fg());
                p.drawEllipse(c, r, r);
                p.restore();
            }
            break;
        case Content::failure: {
            roundedFill(p, card_, kCardRadius, T::danger(0.05));
            innerBorder(p, card_, kCardRadius, T::danger(0.25));
            const QRectF icon(card_.left() + kCardPadX, card_.top() + kCardPadY + 2, 16, 16);
            Icon::paint(p, icon, Ph::warning, PhWeight::regular, T::danger());
            const QFont title = Font::inter(13, QFont::Medium);
            const QFont sub = Font::inter(12.5);
            const qreal tx = icon.right() + kCardSpacing;
            // The text stops before the retry button when there is one, else at the card's
            // padding. With the card from x = 0 to 600 the text starts at 42 and has 542 points,
            // or 428 with the button at 480.
            const qreal room = (last_ ? retry_.left() - kCardSpacing : card_.right() - kCardPadX) - tx;
            const qreal th = QFontMetricsF(title).height();
            p.setFont(title);
            p.setPen(T::fg());
            DrawnText::line(p, QRectF(tx, card_.top() + kCardPadY, room, th), Qt::AlignLeft | Qt::AlignTop,
                            QStringLiteral("Не удалось ответить"));
            p.setFont(sub);
            p.setPen(T::muted());
            DrawnText::line(p, QRectF(tx, card_.top() + kCardPadY + th + 2, room, QFontMetricsF(sub).height()),
                            Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Попробуйте ещё раз."));
            // The cast is unchecked: `cardRetry_` must hold a `CardRetry` whenever the failure
            // card shows on the last message.
            if (last_) static_cast<const CardRetry*>(cardRetry_.get())->paint(p);
            break;
        }
    }
    if (!picRect_.isNull()) {
        QPainterPath path;
        path.addRoundedRect(picRect_, kPictureRadius, kPictureRadius);
        p.save();
        p.setClipPath(path, Qt::IntersectClip);
        p.drawImage(picRect_, picture_);
        p.restore();
        // Comes after the restore, so the rounded clip does not trim the border's outer edge.
        innerBorder(p, picRect_, kPictureRadius, T::line());
    }
}

}  // namespace tavlen
