#include "help/help_conversation.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScrollBar>
#include <QTextLayout>
#include <QUrl>
#include <cmath>
#include <numbers>

#include "chat/markdown_document.h"
#include "design/drawn_text.h"
#include "design/face.h"
#include "design/faint.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/theme.h"
#include "help/help_chat.h"
#include "help/help_conversation_accessible.h"
#include "help/help_empty.h"

namespace tavlen {

// A message's layout, kept while the width stays: the bubble's wrapped text
// or the answer's Markdown, and the decoded thumbnails.
struct HelpConversation::Row {
    QUuid id;
    bool user = false;
    QString text;
    QList<QImage> thumbs;
    std::unique_ptr<MarkdownDocument> doc;
    QSizeF bubble;  // the wrapped text's size, without padding
    qreal height = 0;
    qreal width = -1;
    std::unique_ptr<Anim> arrive;  // 0 → 1 as the row comes in
};

namespace {

QFont helpBubbleFont() {
    return Font::inter(HelpConversation::kText);
}

// The wrapped size of a user's text at `width`.
QSizeF helpWrapped(const QString& text, qreal width) {
    const QFontMetricsF fm(helpBubbleFont());
    const QRectF r = fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
    return QSizeF(std::ceil(r.width()), r.height());
}

// The bubble's outline: round corners but the bottom right, which points at
// the sender.
QPainterPath helpBubblePath(const QRectF& r) {
    const qreal R = HelpConversation::kBubbleRadius, t = HelpConversation::kBubbleTail;
    QPainterPath p;
    p.moveTo(r.left() + R, r.top());
    p.lineTo(r.right() - R, r.top());
    p.arcTo(r.right() - 2 * R, r.top(), 2 * R, 2 * R, 90, -90);
    p.lineTo(r.right(), r.bottom() - t);
    p.arcTo(r.right() - 2 * t, r.bottom() - 2 * t, 2 * t, 2 * t, 0, -90);
    p.lineTo(r.left() + R, r.bottom());
    p.arcTo(r.left(), r.bottom() - 2 * R, 2 * R, 2 * R, 270, -90);
    p.lineTo(r.left(), r.top() + R);
    p.arcTo(r.left(), r.top(), 2 * R, 2 * R, 180, -90);
    p.closeSubpath();
    return p;
}

}  // namespace

HelpConversation::HelpConversation(std::shared_ptr<HelpChat> chat, QWidget* parent)
    : QAbstractScrollArea(parent), chat_(std::move(chat)), ticker_(new FrameTicker(viewport())) {
    // A frame asks for the moving parts alone, on whole steps of the
    // clock's time: the header's thinking face makes its frames on the
    // same ones, so the two cost one repaint of the window, not two.
    ticker_->setStep(kLiveFrame);
    ticker_->onFrame([this](double) {
        const QRegion moving = liveMoving();
        if (!moving.isEmpty()) viewport()->update(moving);
    });
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    // The column lies on the card's one colour and paints it itself: a
    // repaint of a part of it (the dots of a reply on its way) paints that
    // part alone, never the card, the scrim and the window under them.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    HelpConversationAccessible::install();
    setAccessibleName(QStringLiteral("Переписка с поддержкой"));
    glide_.onStep([this] { verticalScrollBar()->setValue(int(std::round(glide_.value()))); });

    empty_ = new HelpEmpty([this](const QString& q) { chat_->send(q); }, viewport());
    connect(chat_.get(), &HelpChat::msgsChanged, this, [this] {
        relayout();
        if (QAccessible::isActive()) {
            QAccessibleEvent added(this, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&added);
        }
        if (chat_->msgs().size() != shownMsgs_) {
            shownMsgs_ = chat_->msgs().size();
            follow(true);
        }
    });
    connect(chat_.get(), &HelpChat::liveChanged, this, [this] {
        syncTicker();
        relayout();
        follow(false);
    });
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        for (auto& row : rows_)
            if (row->doc) row->doc->themeChanged();
        if (live_) live_->themeChanged();
        viewport()->update();
    });
    shownMsgs_ = chat_->msgs().size();
    syncTicker();
    relayout();
}

void HelpConversation::syncTicker() {
    // The dots say the reply is on its way, so they go on under the
    // reduce-motion wish; the face and the text alone then stand still.
    ticker_->setBusySign(chat_->live() && chat_->live()->isEmpty());
    ticker_->setEnabled(chat_->busy());
}

HelpConversation::~HelpConversation() = default;

qreal HelpConversation::dotOpacity(int i, double t) {
    return 0.35 + 0.65 * (0.5 + 0.5 * std::sin(2 * std::numbers::pi * (t - kDotLag * i) / kDotPeriod));
}

qreal HelpConversation::columnWidth() const {
    return std::max<qreal>(0, viewport()->width() - 2 * kPad);
}

HelpConversation::Row& HelpConversation::rowFor(int index) {
    const HelpChat::Msg& m = chat_->msgs()[index];
    std::shared_ptr<Row>& slot = rows_[m.id];
    if (!slot) {
        slot = std::make_shared<Row>();
        slot->id = m.id;
        slot->user = m.role == QLatin1String("user");
        slot->text = m.content;
        // Each row comes in once, without delay: it rises and fades in.
        slot->arrive = std::make_unique<Anim>(viewport(), 0);
        slot->arrive->to(1, kArrive, Curve::standard());
        for (const QByteArray& data : m.thumbs) slot->thumbs << QImage::fromData(data);
        if (!slot->user) {
            // The reply that just ended keeps the document it was shown in:
            // its text goes on from what that one holds, so only its end is
            // read again, however long the reply.
            const bool ended = live_ && !chat_->live() && index + 1 == chat_->msgs().size();
            slot->doc = ended ? std::move(live_) : answerDocument();
            slot->doc->setText(m.content);
        }
    }
    Row& row = *slot;
    const qreal w = columnWidth();
    if (row.width != w) {
        row.width = w;
        if (row.user) {
            row.bubble = helpWrapped(row.text, std::max<qreal>(1, w - kUserMargin - 2 * kBubblePadX));
            qreal h = row.bubble.height() + 2 * kBubblePadY;
            for (qsizetype i = 0; i < row.thumbs.size(); ++i) h += kThumb + kThumbSpacing;
            row.height = h;
        } else {
            row.doc->setWidth(std::max<qreal>(1, w - kFace - kFaceGap));
        }
    }
    // A long answer's height changes as the parts in view are laid out.
    if (!row.user) row.height = std::max(kFace + kFaceDrop, row.doc->height());
    return row;
}

std::unique_ptr<MarkdownDocument> HelpConversation::answerDocument() {
    // A long answer is laid out only near what the panel shows.
    auto doc = std::make_unique<MarkdownDocument>(kText);
    doc->setDeferred(true);
    return doc;
}

void HelpConversation::layOutShown() {
    if (layingOut_) return;
    layingOut_ = true;
    QScrollBar* bar = verticalScrollBar();
    // A place moved by what was laid out brings other parts into view.
    for (int pass = 0; pass < 4; ++pass) {
        const bool atEnd = bar->value() >= bar->maximum();
        const qreal top = bar->value();
        const qreal bottom = top + viewport()->height();
        // Half a view on either side, so a short scroll finds it laid out.
        const qreal reach = viewport()->height() / 2.0;
        const QList<QRectF> rects = rowRects();
        qreal shift = 0;
        bool changed = false;
        for (int i = 0; i < rects.size(); ++i) {
            const QRectF r = rects[i];
            if (r.bottom() < top - reach || r.top() > bottom + reach) continue;
            MarkdownDocument* doc = nullptr;
            if (i < chat_->msgs().size()) {
                Row& row = rowFor(i);
                if (!row.user) doc = row.doc.get();
            } else {
                doc = live_.get();
            }
            if (!doc || doc->waiting() == 0) continue;
            const qreal before = doc->height();
            const qreal moved = doc->layoutRange(top - r.top() - reach, bottom - r.top() + reach, top - r.top());
            if (r.top() < top) shift += moved;
            changed = changed || doc->height() != before;
        }
        if (!changed) break;
        const int was = bar->value();
        setRange();
        if (atEnd)
            bar->setValue(bar->maximum());
        else if (shift != 0)
            bar->setValue(int(std::round(top + shift)));
        if (bar->value() == was) break;
    }
    layingOut_ = false;
}

QList<QRectF> HelpConversation::rowRects() {
    QList<QRectF> out;
    qreal y = kPad;
    const qreal w = columnWidth();
    if (chat_->msgs().isEmpty()) {
        y += empty_->heightForWidth(int(w)) + kSpacing;
    } else {
        for (int i = 0; i < chat_->msgs().size(); ++i) {
            const Row& row = rowFor(i);
            out << QRectF(kPad, y, w, row.height);
            y += row.height + kSpacing;
        }
    }
    if (const auto& live = chat_->live()) {
        qreal h = kDot + 2 * kDotsPad;
        if (!live->isEmpty()) {
            if (!live_) live_ = answerDocument();
            live_->setWidth(std::max<qreal>(1, w - kFace - kFaceGap));
            // The reply under way is only ever added to.
            live_->setText(*live, true);
            h = live_->height();
        }
        out << QRectF(kPad, y, w, std::max(h, kFace + kFaceDrop));
    } else {
        live_.reset();
    }
    return out;
}

QRectF HelpConversation::liveRect() {
    if (!chat_->live()) return {};
    const QList<QRectF> rects = rowRects();
    return rects.isEmpty() ? QRectF() : rects.last();
}

QRegion HelpConversation::liveMoving() {
    const QRectF r = liveRect().translated(0, -verticalScrollBar()->value());
    if (r.isNull()) return {};
    QRegion out;
    // The face's eyes and their glow stay within its halo.
    if (!(Motion::reduced() || AnimClock::instant())) {
        const qreal halo = TavlenFace::halo(kFace) + 1;
        out += QRectF(r.left(), r.top() + kFaceDrop, kFace, kFace).adjusted(-halo, -halo, halo, halo).toAlignedRect();
    }
    if (chat_->live()->isEmpty()) {
        const QRectF dots(r.left() + kFace + kFaceGap, r.top() + kDotsPad, 3 * kDot + 2 * kDotGap, kDot);
        out += dots.toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    return out & viewport()->rect();
}

qreal HelpConversation::contentHeight() {
    const QList<QRectF> rects = rowRects();
    qreal y = kPad;
    if (!rects.isEmpty())
        y = rects.last().bottom() + kSpacing;
    else if (chat_->msgs().isEmpty())
        y += empty_->heightForWidth(int(columnWidth())) + kSpacing;
    return y + 1 + kPad;  // the anchor row at the end
}

void HelpConversation::relayout() {
    // Rows of messages no longer shown are dropped (there are none today: the
    // conversation only grows, but a new conversation starts a new view).
    setRange();
    layOutShown();
    placeEmpty();
    viewport()->update();
}

void HelpConversation::setRange() {
    const qreal total = contentHeight();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(40);
    bar->setRange(0, std::max(0, int(std::ceil(total)) - viewport()->height()));
}

void HelpConversation::placeEmpty() {
    const bool show = chat_->msgs().isEmpty();
    if (show) {
        const int w = int(columnWidth());
        empty_->setGeometry(int(kPad), int(kPad) - verticalScrollBar()->value(), w, empty_->heightForWidth(w));
    }
    empty_->setVisible(show);
}

void HelpConversation::follow(bool glide) {
    QScrollBar* bar = verticalScrollBar();
    if (glide && isVisible()) {
        glide_.set(bar->value());
        glide_.to(bar->maximum(), kGlide, Curve::standard());
    } else {
        glide_.set(bar->maximum());
        bar->setValue(bar->maximum());
    }
}

void HelpConversation::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    const bool atEnd = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    relayout();
    if (atEnd) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void HelpConversation::scrollContentsBy(int, int) {
    layOutShown();
    placeEmpty();
    viewport()->update();
}

QString HelpConversation::linkAt(const QPoint& pos) {
    const qreal y0 = verticalScrollBar()->value();
    const QList<QRectF> rects = rowRects();
    for (int i = 0; i < chat_->msgs().size() && i < rects.size(); ++i) {
        Row& row = rowFor(i);
        if (row.user || !rects[i].translated(0, -y0).contains(pos)) continue;
        const QPointF origin(rects[i].left() + kFace + kFaceGap, rects[i].top() - y0);
        return row.doc->linkAt(QPointF(pos) - origin);
    }
    return {};
}

void HelpConversation::mouseMoveEvent(QMouseEvent* e) {
    viewport()->setCursor(linkAt(e->position().toPoint()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    QAbstractScrollArea::mouseMoveEvent(e);
}

void HelpConversation::mouseReleaseEvent(QMouseEvent* e) {
    // Only web and mail addresses, as the Markdown document finds them.
    const QString link = linkAt(e->position().toPoint());
    if (!link.isEmpty() && e->button() == Qt::LeftButton) QDesktopServices::openUrl(QUrl(link));
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void HelpConversation::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    const QColor card = T::card();
    for (const QRect& r : e->region()) p.fillRect(r, card);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal y0 = verticalScrollBar()->value();
    const QRectF clip = QRectF(e->rect()).translated(0, y0);
    p.translate(0, -y0);
    const QList<QRectF> rects = rowRects();
    const double t = FaceMotion::now();
    const int count = int(chat_->msgs().size());
    for (int i = 0; i < rects.size(); ++i) {
        const QRectF r = rects[i];
        if (!r.intersects(clip)) continue;
        const QRectF face(r.left(), r.top() + kFaceDrop, kFace, kFace);
        if (i >= count) {
            // The reply under way: dots until its first piece, then its text.
            const auto [faceState, faceTime] =
                TavlenFace::drawn(FaceState::thinking, Motion::reduced() || AnimClock::instant(), t);
            TavlenFace::paint(p, face, faceTime, faceState);
            const qreal x = r.left() + kFace + kFaceGap;
            if (chat_->live() && chat_->live()->isEmpty()) {
                for (int d = 0; d < 3; ++d) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(T::muted(dotOpacity(d, t)));
                    p.drawEllipse(QRectF(x + d * (kDot + kDotGap), r.top() + kDotsPad, kDot, kDot));
                }
            } else if (live_) {
                live_->paint(&p, QPointF(x, r.top()), clip);
            }
            continue;
        }
        Row& row = rowFor(i);
        const qreal arrived = row.arrive ? row.arrive->value() : 1;
        p.save();
        p.setOpacity(arrived);
        p.translate(0, (1 - arrived) * kArriveDistance);
        if (row.user) {
            qreal y = r.top();
            for (const QImage& img : row.thumbs) {
                const QRectF sq(r.right() - kThumb, y, kThumb, kThumb);
                if (!img.isNull()) {
                    p.save();
                    QPainterPath path;
                    path.addRoundedRect(sq, kThumbRadius, kThumbRadius);
                    p.setClipPath(path, Qt::IntersectClip);
                    const QSizeF s = QSizeF(img.size()).scaled(sq.size(), Qt::KeepAspectRatioByExpanding);
                    p.drawImage(QRectF(sq.center().x() - s.width() / 2, sq.center().y() - s.height() / 2, s.width(),
                                       s.height()),
                                img);
                    p.restore();
                }
                y += kThumb + kThumbSpacing;
            }
            const QRectF bubble(r.right() - row.bubble.width() - 2 * kBubblePadX, y,
                                row.bubble.width() + 2 * kBubblePadX, row.bubble.height() + 2 * kBubblePadY);
            p.setPen(Qt::NoPen);
            p.setBrush(faint(kBubbleFill));
            p.drawPath(helpBubblePath(bubble));
            p.setPen(T::fg());
            p.setFont(helpBubbleFont());
            DrawnText::wrapped(p, bubble.adjusted(kBubblePadX, kBubblePadY, -kBubblePadX + 1, -kBubblePadY + 2),
                               Qt::AlignLeft | Qt::AlignTop, row.text);
        } else {
            TavlenFace::paint(p, face, t, FaceState::still);
            const qreal x = r.left() + kFace + kFaceGap;
            row.doc->paint(&p, QPointF(x, r.top()), clip);
        }
        p.restore();
    }
}

}  // namespace tavlen
