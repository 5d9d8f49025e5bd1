/*
 * Shows a key with a copy button and a close button, and fits the height of the key's box to its
 * wrapped text. keyHeight() computes that height from the sheet's width: the constructor uses it
 * for the widest sheet, resizeEvent() for the real width, and heightForWidth() to tell a parent
 * layout the total. Copying goes through copySecret() and then a notice from the store, which must
 * outlive the sheet because the copy action holds it by reference.
 */
#include "settings/new_key_sheet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "design/a11y.h"
#include "design/btn.h"
#include "design/fonts.h"
#include "design/sheet_layer.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/translation.h"
#include "design/height_follower.h"
#include "state/store.h"

namespace tavlen {

namespace {
// The key's box: the code background with a hairline border.
class KeyBoxFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 1-pixel pen is centred on its path, so a half-pixel inset keeps the whole stroke
        // inside the widget and on full pixels.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(T::line(), 1));
        p.setBrush(T::codeBg());
        p.drawRoundedRect(r, NewKeySheet::kBoxRadius, NewKeySheet::kBoxRadius);
    }
};
}  // namespace

NewKeySheet::NewKeySheet(Store& store, const QString& value, std::function<void()> close, QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(L("New key"));
    setMaximumWidth(kMaxWidth);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(int(kPad), int(kPad), int(kPad), int(kPad));
    col->setSpacing(0);
    auto* title = new TextBlock(L("New key"), Font::inter(kTitleFont, QFont::DemiBold), T::fg, this);
    A11y::mark(title, QAccessible::Heading);
    col->addWidget(title);
    col->addSpacing(int(kWarnAbove));
    // clang-format off
    auto* warn = new TextBlock(L("Copy it now: it is shown only once. The old key no longer works; replace it everywhere it was used (Claude Code, Cursor, scripts)."),
                               // clang-format on
                               Font::inter(kWarnFont), T::muted, this);
    warn->setLineSpacing(kWarnLineGap);
    HeightFollower::follow(warn);
    col->addWidget(warn);
    col->addSpacing(int(kBoxAbove));
    auto* box = new KeyBoxFrame(this);
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(int(kBoxPadX), int(kBoxPadY), int(kBoxPadX), int(kBoxPadY));
    // Plain text the user can select, broken anywhere: a key has no spaces.
    key_ = new QPlainTextEdit(box);
    key_->setPlainText(value);
    key_->setReadOnly(true);
    // Comes after setReadOnly(), which sets interaction flags of its own: in the other order
    // selecting by keyboard would be lost.
    key_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    key_->setWordWrapMode(QTextOption::WrapAnywhere);
    key_->setFrameShape(QFrame::NoFrame);
    key_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no scroll bar, a box that is too short would hide the end of the key, so the fixed
    // height must cover all its lines.
    key_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    key_->setFont(Font::mono(kKeyFont));
    key_->document()->setDocumentMargin(0);
    key_->setAccessibleName(L("New key"));
    key_->viewport()->setAutoFillBackground(false);
    key_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    key_->setFixedHeight(keyHeight(kMaxWidth));
    bl->addWidget(key_);
    col->addWidget(box);
    col->addSpacing(int(kButtonsAbove));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(int(kButtonGap));
    copy_ = new Btn(L("Copy key"), BtnKind::primary, this);
    copy_->setAction([&store, value] {
        copySecret(value);
        store.notify(L("Copied"));
    });
    done_ = new Btn(L("Done"), BtnKind::ghost, this);
    done_->setAction(std::move(close));
    buttons->addWidget(copy_);
    buttons->addWidget(done_);
    buttons->addStretch(1);
    col->addLayout(buttons);
}

int NewKeySheet::keyHeight(int sheetWidth) const {
    const QFontMetricsF fm(key_->font());
    // At a sheet width of 480 the text gets 480 - 48 - 28 - 8 = 396 pixels, so a key 900 wide
    // takes ceil(2.27) = 3 lines. The lower bound of 1 keeps the division valid on a very narrow
    // sheet, and an empty key still counts as one line.
    const qreal w = std::max<qreal>(1, sheetWidth - 2 * kPad - 2 * kBoxPadX - 8);
    const int lines = std::max(1, int(std::ceil(fm.horizontalAdvance(key_->toPlainText()) / w)));
    return int(std::ceil(lines * fm.lineSpacing())) + 6;
}

int NewKeySheet::heightForWidth(int w) const {
    // The layout counts the key box at its present height; swap in the
    // height it needs at `w`.
    return layout()->heightForWidth(w) - key_->height() + keyHeight(w);
}

void NewKeySheet::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int h = keyHeight(width());
    // A new height changes the layout and may bring another resize event; the same width gives the
    // same height, so the check ends the round.
    if (key_->height() != h) key_->setFixedHeight(h);
}

void NewKeySheet::copySecret(const QString& text) {
    auto* mime = new QMimeData;
    mime->setText(text);
    mime->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    // The clipboard takes ownership of the mime data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

void NewKeySheet::paintEvent(QPaintEvent*) {
    SheetLayer::paintCard(this);
}

}  // namespace tavlen
