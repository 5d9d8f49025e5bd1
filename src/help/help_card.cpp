#include "help/help_card.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include "design/a11y.h"
#include "design/drawn_text.h"
#include "design/face.h"
#include "design/fonts.h"
#include "design/ph.h"
#include "design/solid_cover.h"
#include "design/solid_shape.h"
#include "design/t.h"
#include "help/help_chat.h"
#include "help/help_close_button.h"
#include "help/help_composer.h"
#include "help/help_conversation.h"
#include "help/help_intake.h"

namespace tavlen {

namespace {
const QString kHelpTitle = QStringLiteral("Помощь Tavlen");
const QString kHelpSubtitle = QStringLiteral("Подключение, ошибки, баланс");

QFont helpTitleFont() {
    QFont f = Font::inter(HelpCard::kTitle, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.14);
    return f;
}
}  // namespace

HelpCard::HelpCard(std::shared_ptr<HelpChat> chat, std::function<void()> close, std::function<void()> attach,
                   QWidget* parent)
    : QWidget(parent), chat_(std::move(chat)) {
    setAcceptDrops(true);
    // The header is painted: its subtitle is the card's description.
    setAccessibleDescription(kHelpSubtitle);
    face_ = new TavlenFace(kFace, FaceState::idle, this);
    face_->setBackdrop(T::card);
    close_ = new HelpCloseButton(std::move(close), this);
    conversation_ = new HelpConversation(chat_, this);
    composer_ = new HelpComposer(chat_, std::move(attach), this);
    connect(composer_, &HelpComposer::heightChanged, this, &HelpCard::place);
    connect(chat_.get(), &HelpChat::liveChanged, this, &HelpCard::syncFace);
    syncFace();
    // The card is filled with one opaque colour: the moving field of the
    // new-chat screen under it is not repainted there for its frames.
    SolidCover::mark(this, [this] { return solid(); });
}

void HelpCard::syncFace() {
    // While a reply is on its way the face thinks beside the reply's dots
    // and face, and makes its frames with theirs.
    const bool busy = chat_->busy();
    face_->setState(busy ? FaceState::thinking : FaceState::idle);
    face_->setFrameStep(busy ? HelpConversation::kLiveFrame : 0);
}

QRegion HelpCard::solid() {
    if (size() != solidSize_ || full_ != solidFull_ || solid_.isEmpty()) {
        solidSize_ = size();
        solidFull_ = full_;
        const qreal r = full_ ? 0 : kRadius;
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), r, r);
        solid_ = coveredPixels(path);
    }
    return solid_;
}

void HelpCard::setFull(bool full) {
    if (full == full_) return;
    full_ = full;
    update();
}

void HelpCard::place() {
    const qreal w = width();
    face_->setGeometry(int(kHeaderLeft), int((kHeader - kFace) / 2), int(kFace), int(kFace));
    const QSize c = close_->sizeHint();
    close_->setGeometry(int(w - kHeaderRight - c.width()), int((kHeader - c.height()) / 2), c.width(), c.height());
    const int composerH = composer_->heightForWidth(int(w));
    const int top = int(kHeader) + 1;
    composer_->setGeometry(0, height() - composerH, int(w), composerH);
    conversation_->setGeometry(0, top, int(w), std::max(0, height() - composerH - top));
}

void HelpCard::resizeEvent(QResizeEvent*) {
    place();
}

void HelpCard::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = full_ ? 0 : kRadius;
    const QRectF box(rect());
    QPainterPath path;
    path.addRoundedRect(box, r, r);
    // What moves under the card's rounded corners (the new-chat screen's
    // field) repaints their smoothed edge in small parts far apart: each is
    // filled and outlined on its own, since through one clip of them all
    // the whole outline is laid down again.
    const QRegion& parts = e->region();
    const bool apart = parts.rectCount() > 1;
    auto partByPart = [&](const auto& draw) {
        if (!apart) {
            draw();
            return;
        }
        for (const QRect& part : parts) {
            p.setClipRect(part);
            draw();
        }
        p.setClipping(false);
    };
    partByPart([&] { p.fillPath(path, T::card()); });
    // The header: title and subtitle beside the face, a rule beneath.
    const qreal x = kHeaderLeft + kFace + kHeaderGap;
    const qreal right = close_->geometry().left() - kHeaderGap;
    const QFontMetricsF tm(helpTitleFont());
    const QFontMetricsF sm(Font::inter(kSubtitle));
    const qreal block = tm.height() + 1 + sm.height();
    const qreal y = (kHeader - block) / 2;
    // The face beside them repaints its part many times a second: the
    // texts are drawn only when the repaint reaches them.
    if (e->region().intersects(QRectF(x, y, right - x, block).toAlignedRect())) {
        p.setFont(helpTitleFont());
        p.setPen(T::fg());
        DrawnText::line(p, QRectF(x, y, right - x, tm.height()), Qt::AlignLeft | Qt::AlignVCenter, kHelpTitle);
        p.setFont(Font::inter(kSubtitle));
        p.setPen(T::muted());
        DrawnText::line(p, QRectF(x, y + tm.height() + 1, right - x, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        kHelpSubtitle);
    }
    p.fillRect(QRectF(0, kHeader, width(), 1), T::line());
    if (!full_) {
        p.setPen(QPen(T::line(), 1));
        p.setBrush(Qt::NoBrush);
        partByPart([&] { p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5); });
    }
}

void HelpCard::mousePressEvent(QMouseEvent* e) {
    // A press on the card is the card's: it never reaches the scrim behind.
    e->accept();
}

void HelpCard::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void HelpCard::dragMoveEvent(QDragMoveEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void HelpCard::dropEvent(QDropEvent* e) {
    // Accepted whatever becomes of the files; refusals are silent.
    e->acceptProposedAction();
    HelpIntake::addDropped(chat_.get(), HelpIntake::localFiles(*e->mimeData()));
}

}  // namespace tavlen
