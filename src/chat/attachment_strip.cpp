/*
 * Shows the attachments held by the store as a row of tiles that scrolls sideways, each with a
 * button that takes its attachment off. Data runs one way: the button writes a shortened list to
 * the store, the store's attachmentsChanged signal runs sync(), and sync() matches tiles to the
 * list by id. A tile that has lost its attachment stays in the layout while it shrinks and fades,
 * so the layout can hold more tiles than the store has attachments. relayout() follows each change
 * of the row and hides the strip once the row is empty.
 */
#include "chat/attachment_strip.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

#include "design/composer_paint.h"
#include "design/anim.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"
#include "service/fmt.h"
#include "state/store.h"

namespace tavlen {

namespace {
// Thumbnails are decoded at a small size: the tile never shows more.
QImage thumbnail(const QByteArray& data) {
    // The size is asked for before decoding so the reader can scale while it reads. The target is
    // square, so a rotation applied by the auto transform doesn't change the bounds. The shorter
    // side ends at `want`: with want = 300, a 4000x2000 picture is read as 600x300. A format that
    // can't tell its size up front is decoded in full, and a failed read gives a null image.
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    const int want = int(AttachmentTile::kThumb * 3);
    if (size.isValid() && (size.width() > want || size.height() > want))
        reader.setScaledSize(size.scaled(want, want, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}
}  // namespace

// The action captures the id and the store's address, not the `attachment` reference, which may be
// gone by the time of a click. It doesn't touch the tile: that goes when sync() finds the id
// missing from the list.
AttachmentRemove::AttachmentRemove(Store& store, const Attachment& attachment, QWidget* parent)
    : ShellButton(0.97, 0.15, parent) {
    setAccessibleName(QStringLiteral("Убрать ") + attachment.name);
    const QUuid id = attachment.id;
    Store* s = &store;
    setAction([s, id] {
        QList<Attachment> list = s->attachments();
        list.removeIf([&](const Attachment& a) { return a.id == id; });
        s->setAttachments(std::move(list));
    });
}

void AttachmentRemove::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    applyPress(p);
    const QRectF r(0, 0, kSide, kSide);
    p.setPen(Qt::NoPen);
    p.setBrush(T::bg(0.9));
    p.drawRoundedRect(r, kRadius, kRadius);
    Icon::paint(p, QRectF(r.center().x() - kIcon / 2, r.center().y() - kIcon / 2, kIcon, kIcon), Ph::x,
                PhWeight::regular, T::fg());
}

AttachmentTile::AttachmentTile(Store& store, const Attachment& attachment, QWidget* parent)
    : QWidget(parent), a_(attachment) {
    if (a_.kind == Attachment::Kind::image) thumb_ = thumbnail(a_.data);
    remove_ = new AttachmentRemove(store, a_, this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QString());
}

// sizeHint() and paintEvent() both measure through here, so the room reserved for the name and the
// place of the text after it agree. A name wider than kFileNameMax gets that width and is elided.
qreal AttachmentTile::nameWidth() const {
    return std::min(kFileNameMax, QFontMetricsF(Font::mono(kFileName)).horizontalAdvance(a_.name));
}

// The file branch adds up the same pads and gaps that paintEvent() steps through, plus the remove
// button at the right end; a change in one needs the same change in the other. Widths are rounded
// up so that fractional text isn't cut.
QSize AttachmentTile::sizeHint() const {
    if (isImage()) {
        const QFontMetricsF fm(Font::inter(kNameText));
        return QSize(int(kThumb), int(std::ceil(kThumb + kNameGap + fm.height())));
    }
    const qreal sizeW = QFontMetricsF(Font::inter(kFileSizeText)).horizontalAdvance(Fmt::bytes(a_.data.size()));
    const qreal w = kFilePad + kFileIcon + kFileGap + nameWidth() + kFileGap + sizeW + kFileGap +
                    AttachmentRemove::kSide + kFilePad;
    return QSize(int(std::ceil(w)), int(kFileHeight));
}

void AttachmentTile::resizeEvent(QResizeEvent*) {
    const int s = int(AttachmentRemove::kSide);
    if (isImage())
        remove_->setGeometry(int(kThumb - kCornerInset) - s, int(kCornerInset), s, s);
    else
        remove_->setGeometry(width() - int(kFilePad) - s, (height() - s) / 2, s, s);
}

// Runs once: a second call returns early and its `gone` is dropped. The starting width is stored
// first because each step changes width() itself; a tile 120 wide is 60 at presence 0.5, and
// paintEvent() uses the same value as its opacity. The button is hidden at once so it can't be
// pressed on the way out.
void AttachmentTile::leave(std::function<void()> gone) {
    if (leaving_) return;
    leaving_ = true;
    remove_->hide();
    fullWidth_ = width();
    presence_.onStep([this] { setFixedWidth(int(fullWidth_ * presence_.value())); });
    presence_.onDone(std::move(gone));
    presence_.to(0, 0.25, Curve::standard());
}

void AttachmentTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(presence_.value());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (isImage()) {
        const QRectF box(0, 0, kThumb, kThumb);
        QPainterPath clip;
        clip.addRoundedRect(box, kThumbRadius, kThumbRadius);
        p.save();
        p.setClipPath(clip);
        // Fill the square, cropping the overflow.
        const QSizeF src = thumb_.size();
        // The larger ratio wins, so both sides cover the square. With kThumb = 64, a 200x100 image
        // gives ratios 0.32 and 0.64, is drawn 128x64 and starts at x = -32, losing 32 on either
        // side to the clip.
        const qreal scale = std::max(kThumb / src.width(), kThumb / src.height());
        const QSizeF drawn = src * scale;
        p.drawImage(QRectF((kThumb - drawn.width()) / 2, (kThumb - drawn.height()) / 2, drawn.width(), drawn.height()),
                    thumb_);
        // The name lies below the square, so the clip has to be lifted before it is drawn.
        p.restore();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(T::line(), 1));
        // Half a pixel inwards keeps the whole 1-wide stroke inside the square; the radius shrinks
        // by the same amount to stay parallel to the clipped corner.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kThumbRadius - 0.5, kThumbRadius - 0.5);
        // A file name longer than its tile is cut.
        ComposerPaint::line(p, QRectF(0, kThumb + kNameGap, kThumb, height() - kThumb - kNameGap), a_.name,
                            Font::inter(kNameText), T::muted(), Qt::AlignHCenter | Qt::AlignTop, TextFit::elide);
        return;
    }
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(T::bg());
    p.setPen(QPen(T::line(), 1));
    p.drawRoundedRect(box, kFileRadius, kFileRadius);
    qreal x = kFilePad;
    const qreal cy = height() / 2.0;
    Icon::paint(p, QRectF(x, cy - kFileIcon / 2, kFileIcon, kFileIcon),
                a_.kind == Attachment::Kind::pdf ? Ph::fileText : Ph::paperclip, PhWeight::regular, T::muted());
    x += kFileIcon + kFileGap;
    const qreal nw = nameWidth();
    // The extra half unit keeps a name that just fits from being elided by rounding. It isn't
    // added to x below.
    ComposerPaint::line(p, QRectF(x, 0, nw + 0.5, height()), a_.name, Font::mono(kFileName), T::fg(),
                        Qt::AlignLeft | Qt::AlignVCenter, TextFit::elide);
    x += nw + kFileGap;
    const QString size = Fmt::bytes(a_.data.size());
    const QFont sf = Font::inter(kFileSizeText);
    ComposerPaint::line(p, QRectF(x, 0, QFontMetricsF(sf).horizontalAdvance(size) + 1, height()), size, sf, T::muted());
}

AttachmentStrip::AttachmentStrip(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    scroll_ = new QScrollArea(this);
    scroll_->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->installEventFilter(this);
    row_ = new QWidget;
    row_->setAutoFillBackground(false);
    lay_ = new QHBoxLayout(row_);
    lay_->setContentsMargins(int(kPadX), int(kPadTop), int(kPadX), 0);
    lay_->setSpacing(int(kSpacing));
    lay_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Ties row_ to its layout's size hint, so the row narrows as a leaving tile shrinks and can be
    // wider than the viewport, which is what gives the scroll bar a range.
    lay_->setSizeConstraint(QLayout::SetFixedSize);
    scroll_->setWidget(row_);
    // The strip lies on the composer's own fill.
    for (QWidget* w : std::initializer_list<QWidget*>{scroll_, scroll_->viewport(), row_}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, Qt::transparent);
        pal.setColor(QPalette::Base, Qt::transparent);
        w->setPalette(pal);
        // Must come after setWidget(), which turns this property on for the widget it is given.
        w->setAutoFillBackground(false);
    }
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&store_, &Store::attachmentsChanged, this, &AttachmentStrip::sync);
    sync();
}

QList<AttachmentTile*> AttachmentStrip::tiles() const {
    QList<AttachmentTile*> list;
    for (AttachmentTile* t : laidOut())
        if (!t->leaving()) list << t;
    return list;
}

// Reads the layout itself, so the order is the one on screen and leaving tiles are included,
// unlike in tiles().
QList<AttachmentTile*> AttachmentStrip::laidOut() const {
    QList<AttachmentTile*> list;
    for (int i = 0; i < lay_->count(); ++i)
        if (auto* t = qobject_cast<AttachmentTile*>(lay_->itemAt(i)->widget())) list << t;
    return list;
}

void AttachmentStrip::sync() {
    const QList<Attachment>& list = store_.attachments();
    const QList<AttachmentTile*> before = laidOut();
    // Tiles of attachments still present are kept (their thumbnails too);
    // a tile whose attachment was taken off leaves where it stood while the
    // others close the gap; the rest of the row follows list order.
    QHash<QUuid, QPointer<AttachmentTile>> keep;
    QList<AttachmentTile*> order;
    for (const Attachment& a : list) {
        AttachmentTile* tile = byId_.value(a.id);
        // A tile isn't updated in place: when the attachment under an id has changed, a new tile
        // is built and the old one is dropped below.
        if (!tile || tile->attachment() != a) tile = new AttachmentTile(store_, a, row_);
        keep.insert(a.id, tile);
        order << tile;
    }
    QList<AttachmentTile*> going;
    for (int i = 0; i < before.size(); ++i) {
        AttachmentTile* tile = before[i];
        if (order.contains(tile)) continue;
        // True when another tile now stands for the same id. The old one is then deleted without a
        // fade, since its successor is already in the row.
        const bool replaced = byId_.contains(tile->attachment().id) && keep.contains(tile->attachment().id);
        if (replaced) {
            tile->deleteLater();
            continue;
        }
        // Puts the tile back at its old index: with A B C on screen and A C in the list, B returns
        // at 1. The bound matters when a deleted tile has left the row shorter than `i`. A tile
        // already leaving keeps its running animation.
        order.insert(std::min<qsizetype>(i, order.size()), tile);
        if (!tile->leaving()) going << tile;
    }
    while (lay_->count() > 0) delete lay_->takeAt(0);
    // Deleting the layout items left the tiles alive, so they're added again in the new order. New
    // children of a visible parent stay hidden until show().
    for (AttachmentTile* tile : order) {
        lay_->addWidget(tile, 0, Qt::AlignTop);
        tile->show();
    }
    // Leaving tiles drop out of the map here, so an attachment that comes back under the same id
    // gets a fresh tile.
    byId_ = keep;
    relayout();
    for (AttachmentTile* tile : going) {
        QPointer<AttachmentTile> guard(tile);
        // A later sync() may delete the tile before the animation ends, hence the guard. Deletion
        // is deferred because this callback runs from the tile's own animation.
        tile->leave([this, guard] {
            if (!guard) return;
            lay_->removeWidget(guard);
            guard->hide();
            guard->deleteLater();
            relayout();
        });
    }
}

void AttachmentStrip::relayout() {
    // Applies pending layout changes now, so that adjustSize() and the size hints read from row_
    // are current.
    lay_->activate();
    row_->adjustSize();
    // The strip takes no room once no tile is left, leaving ones included.
    setVisible(!laidOut().isEmpty());
    updateGeometry();
}

QSize AttachmentStrip::sizeHint() const {
    return QSize(row_->sizeHint().width(), row_->sizeHint().height());
}

// Zero width lets the parent make the strip narrower than its row, which then scrolls; the height
// can't be squeezed.
QSize AttachmentStrip::minimumSizeHint() const {
    return QSize(0, row_->sizeHint().height());
}

bool AttachmentStrip::eventFilter(QObject* o, QEvent* e) {
    // The row only scrolls sideways, so a vertical wheel moves it too.
    if (o == scroll_->viewport() && e->type() == QEvent::Wheel) {
        auto* w = static_cast<QWheelEvent*>(e);
        // Pixel deltas are used as they are; otherwise a usual wheel notch of 120 becomes 30
        // pixels. The axis that moved further decides, the vertical one on a tie, and the scroll
        // bar clamps the result at both ends.
        const QPoint d = w->pixelDelta().isNull() ? w->angleDelta() / 4 : w->pixelDelta();
        const int step = std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y();
        QScrollBar* bar = scroll_->horizontalScrollBar();
        bar->setValue(bar->value() - step);
        return true;
    }
    return QWidget::eventFilter(o, e);
}

}  // namespace tavlen
