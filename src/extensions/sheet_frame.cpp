/*
 * Lays out a sheet as a header over one scrolling column and works out the height they need at a
 * given width. Callers fill content(); when that column's layout changes, the event filter queues
 * refit(), which has the surrounding layer place the sheet again. The close button and closeWith()
 * both end in dismiss().
 */
#include "extensions/sheet_frame.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <cmath>

#include "design/a11y.h"
#include "design/fonts.h"
#include "design/icon_button.h"
#include "design/plain_scroll.h"
#include "design/sheet_layer.h"
#include "design/show.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/translation.h"

namespace tavlen {

namespace {
constexpr qreal kSheetClose = 32, kSheetCloseGlyph = 16;
}

SheetFrame::SheetFrame(const QString& title, const std::optional<QString>& sub, QWidget* tile,
                       std::function<void()> close, QWidget* parent)
    : QWidget(parent), tile_(tile), closeAction_(std::move(close)) {
    A11y::mark(this, QAccessible::Dialog, title);
    // The least width is the sheet layer's to keep, and only where the
    // window has room for it: a narrow window gets a narrower sheet, never
    // one that runs past its edge.
    setMaximumWidth(kMaxWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(int(kPad), int(kPad), int(kPad), int(kPad));
    // Gaps are added one by one from the constants that heightForWidth() sums again, so a gap
    // changed here has to change there too.
    outer->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setSpacing(int(kHeadGap));
    head->setContentsMargins(0, 0, 0, 0);
    if (tile) head->addWidget(tile, 0, Qt::AlignVCenter);
    title_ = new TextBlock(title, Font::inter(kTitle, QFont::DemiBold), T::fg);
    QFont tf = title_->textFont();
    tf.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    title_->setTextFont(tf);
    A11y::mark(title_, QAccessible::Heading);
    head->addWidget(title_, 1, Qt::AlignVCenter);
    close_ = new IconButton(Ph::x, kSheetClose, kSheetCloseGlyph, PhWeight::regular, T::muted, L("Close"),
                            [this] { dismiss(); });
    head->addWidget(close_, 0, Qt::AlignVCenter);
    outer->addLayout(head);

    if (sub) {
        sub_ = new TextBlock(*sub, Font::inter(kSub), T::muted);
        sub_->setLineSpacing(3);
        outer->addSpacing(int(kSubTop));
        outer->addWidget(sub_);
    }
    outer->addSpacing(int(kContentTop));

    scroll_ = new PlainScroll(this);
    column_ = new QWidget;
    column_->setAutoFillBackground(false);
    col_ = new QVBoxLayout(column_);
    col_->setContentsMargins(0, 0, 0, int(kContentBottom));
    col_->setSpacing(int(kContentGap));
    col_->setAlignment(Qt::AlignTop);
    scroll_->setWidget(column_);
    // The sheet draws the card; the scrolling column stays see-through.
    column_->setAutoFillBackground(false);
    outer->addWidget(scroll_, 1);
    // Qt sends the column a LayoutRequest when its contents change size, which is what
    // eventFilter() waits for.
    column_->installEventFilter(this);
}

void SheetFrame::setTitle(const QString& title) {
    title_->setText(title);
    setAccessibleName(title);
    // The layer around is the dialog the reader knows: it takes the new name.
    if (auto* layer = qobject_cast<SheetLayer*>(parentWidget())) layer->setAccessibleName(title);
}

QString SheetFrame::title() const {
    return title_->text();
}

// Sums the paddings, header, subtitle and column. At 560 without a tile, inner is 512 and the
// title wraps at 512 - 32 - 12 = 468. A header of 32 and a column of 300 give 48 + 32 + 20 + 300 =
// 400, returned as 402; a column of 150 gives 252, raised to 300. The column's own bottom margin
// is already in its layout's height.
int SheetFrame::heightForWidth(int w) const {
    const int inner = w - int(2 * kPad);
    qreal h = 2 * kPad;
    int titleW = inner - int(kSheetClose + kHeadGap);
    if (tile_) titleW -= tile_->sizeHint().width() + int(kHeadGap);
    qreal head = std::max<qreal>(kSheetClose, title_->heightForWidth(qMax(1, titleW)));
    if (tile_) head = std::max<qreal>(head, tile_->sizeHint().height());
    h += head;
    if (sub_) h += kSubTop + sub_->heightForWidth(inner);
    h += kContentTop;
    h += col_->hasHeightForWidth() ? col_->heightForWidth(inner) : col_->sizeHint().height();
    return qMax(kMinHeight, int(std::ceil(h)) + 2);
}

QSize SheetFrame::sizeHint() const {
    return QSize(kIdealWidth, heightForWidth(kIdealWidth));
}

void SheetFrame::dismiss() {
    // A given close action replaces the default entirely, so it has to close the sheet itself.
    if (closeAction_) {
        closeAction_();
        return;
    }
    if (Show* show = Show::of(this)) show->closeSheet(this);
}

void SheetFrame::closeWith(QObject* owner) {
    // With this frame as the context, the connection ends if the frame is destroyed before the
    // owner. Disabling comes first so that no control can act on the lost owner while the sheet
    // closes.
    connect(owner, &QObject::destroyed, this, [this] {
        setEnabled(false);
        dismiss();
    });
}

void SheetFrame::refit() {
    QWidget* layer = parentWidget();
    // sendEvent() runs the layer's handler before it returns; the flag stops a refit() called from
    // inside it from recursing.
    if (!layer || refitting_) return;
    refitting_ = true;
    // The sheet layer places its sheet when it is resized.
    QResizeEvent ev(layer->size(), layer->size());
    QApplication::sendEvent(layer, &ev);
    refitting_ = false;
}

bool SheetFrame::eventFilter(QObject* o, QEvent* e) {
    if (o == column_ && e->type() == QEvent::LayoutRequest) {
        QPointer<SheetFrame> self(this);
        // The zero timer moves the refit to a later turn of the event loop, so the sheet is not
        // resized in the middle of delivering its column's layout event.
        QTimer::singleShot(0, this, [self] {
            if (self) self->refit();
        });
    }
    return QWidget::eventFilter(o, e);
}

void SheetFrame::paintEvent(QPaintEvent*) {
    SheetLayer::paintCard(this);
}

}  // namespace tavlen
