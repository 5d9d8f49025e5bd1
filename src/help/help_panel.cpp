#include "help/help_panel.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>

#include "design/a11y.h"
#include "design/card_shadow.h"
#include "design/file_picker.h"
#include "design/shell_button.h"
#include "help/help_card.h"
#include "help/help_chat.h"
#include "help/help_close_button.h"
#include "help/help_demo.h"
#include "help/help_intake.h"
#include "state/store.h"

namespace tavlen {

namespace {

// The card's fade and growth, drawn over the card as laid out at its full
// size: while it comes in or goes, its conversation never meets a width
// the settled card would not give it, so nothing inside wraps or moves.
class CardFade : public QGraphicsOpacityEffect {
public:
    using QGraphicsOpacityEffect::QGraphicsOpacityEffect;
    // Grows the drawing by `scale` about `anchor` (in the card).
    void setScale(qreal scale, QPointF anchor) {
        if (scale == scale_ && anchor == anchor_) return;
        scale_ = scale;
        anchor_ = anchor;
        update();
    }

protected:
    void draw(QPainter* painter) override {
        if (opacity() >= 1 && scale_ == 1) {
            drawSource(painter);
            return;
        }
        if (opacity() <= 0) return;
        QPoint offset;
        const QPixmap pix = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pix.isNull()) return;
        painter->save();
        painter->setOpacity(painter->opacity() * opacity());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(anchor_);
        painter->scale(scale_, scale_);
        painter->translate(-anchor_);
        painter->drawPixmap(offset, pix);
        painter->restore();
    }

private:
    qreal scale_ = 1;
    QPointF anchor_;
};

}  // namespace

HelpPanel::HelpPanel(Store& store, bool full, QWidget* parent, std::shared_ptr<HelpChat> chat)
    : QWidget(parent), store_(store), full_(full), chat_(chat ? chat : HelpChat::create()) {
    if (!chat) HelpDemo::fill(*chat_);
    card_ = new HelpCard(
        chat_, [this] { close(); }, [this] { pickScreenshots(); }, this);
    card_->setFull(full_);
    A11y::mark(this, QAccessible::Dialog, QStringLiteral("Помощь Tavlen"));
    // Escape closes from anywhere inside the panel.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { close(); });
    shown_.onStep([this] { place(); });
}

HelpPanel::~HelpPanel() {
    release();
}

void HelpPanel::release() {
    const QWidget* f = QApplication::focusWidget();
    if ((!f || f == this || isAncestorOf(f)) && before_ && before_->isVisible() && !isAncestorOf(before_))
        before_->setFocus(Qt::OtherFocusReason);
    before_ = nullptr;
}

void HelpPanel::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The control a click opened it from gets the focus back, not the one
    // the keyboard was on before the click.
    if (QWidget* f = A11y::opener(); f && !isAncestorOf(f) && !before_) before_ = f;
    if (!appeared_) {
        appeared_ = true;
        shown_.to(1, kAppear, Curve::standard());
        // The ring shows when the keyboard opened the panel, not the pointer.
        auto* opener = qobject_cast<ShellButton*>(before_.data());
        card_->closeButton()->setFocus(opener && opener->focusRingShown() ? Qt::TabFocusReason : Qt::PopupFocusReason);
    }
    place();
}

bool HelpPanel::focusNextPrevChild(bool next) {
    return A11y::trapTab(this, next);
}

void HelpPanel::setFull(bool full) {
    if (full == full_) return;
    full_ = full;
    card_->setFull(full);
    place();
    update();
}

QRect HelpPanel::cardIn(const QRect& window, bool full) {
    if (full) return window;
    const qreal h = window.height() - 2 * kMargin - kTopExtra;
    return QRectF(window.width() - kMargin - kWidth, kMargin + kTopExtra, kWidth, std::max<qreal>(0, h)).toRect();
}

void HelpPanel::close() {
    shown_.to(0, kClose, Curve::standard());
    if (!closing_) closing_ = new QObject(this);
    QTimer::singleShot(kClearAfterMs, closing_, [this] { store_.setShowHelp(false); });
}

void HelpPanel::reopen() {
    if (!closing_) return;
    delete closing_;
    closing_ = nullptr;
    shown_.to(1, kAppear, Curve::standard());
}

qreal HelpPanel::scale() const {
    return full_ ? 1 : kStartScale + (1 - kStartScale) * std::min<qreal>(1, shown_.value());
}

void HelpPanel::place() {
    const qreal s = shown_.value();
    QRect r = cardIn(rect(), full_);
    // Hidden: pushed aside (down in a full window), shrunk about its
    // top-right corner and faded out; the card keeps its size and only its
    // drawing shrinks.
    const int shift = int(std::round((1 - s) * kSlide));
    r.translate(full_ ? 0 : shift, full_ ? shift : 0);
    card_->setGeometry(r);
    if (s < 1) {
        auto* fade = dynamic_cast<CardFade*>(card_->graphicsEffect());
        if (!fade) card_->setGraphicsEffect(fade = new CardFade(card_));
        fade->setOpacity(s);
        fade->setScale(scale(), QPointF(r.width(), 0));
    } else if (card_->graphicsEffect()) {
        card_->setGraphicsEffect(nullptr);
    }
    update();
}

void HelpPanel::resizeEvent(QResizeEvent*) {
    place();
}

void HelpPanel::paintEvent(QPaintEvent* e) {
    if (full_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = shown_.value();
    // What moves under the scrim (the new-chat screen's field) repaints it
    // in many small parts: each is filled and shadowed on its own, since
    // one fill through a clip of many parts costs the raster engine more.
    const QRegion& parts = e->region();
    const QColor scrim(0, 0, 0, int(std::round(255 * kScrim * s)));
    for (const QRect& r : parts) p.fillRect(r, scrim);
    // The shadow follows the card as drawn.
    const QRectF laid(card_->geometry());
    QRectF drawn(laid.topLeft(), laid.size() * scale());
    drawn.moveTopRight(laid.topRight());
    CardShadow::paint(p, drawn, 16, QColor(0, 0, 0, int(std::round(255 * kShadowOpacity * s))), kShadowBlur,
                      QPointF(0, kShadowDrop), parts);
}

void HelpPanel::mousePressEvent(QMouseEvent* e) {
    // Only the scrim reaches here: the card keeps its own presses.
    e->accept();
    if (!full_ && e->button() == Qt::LeftButton) close();
}

void HelpPanel::pickScreenshots() {
    if (picker_) {
        picker_->raise();
        return;
    }
    auto* dialog = new FilePicker(window(), QStringLiteral("Прикрепить скриншот или PDF"), FilePicker::Takes::files);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The list of patterns is longer than the file-type field: it names the kind alone.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilter(QStringLiteral("Скриншоты и PDF (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.heic *.pdf)"));
    picker_ = dialog;
    QPointer<HelpChat> chat(chat_.get());
    connect(dialog, &FilePicker::picked, this, [chat](const QList<QUrl>& urls) {
        QStringList files;
        for (const QUrl& url : urls)
            if (url.isLocalFile()) files << url.toLocalFile();
        HelpIntake::addPicked(chat, files);
    });
    dialog->open();
}

}  // namespace tavlen
