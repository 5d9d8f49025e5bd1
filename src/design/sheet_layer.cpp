#include "design/sheet_layer.h"

#include <QKeyEvent>
#include <QPainter>

#include "design/card_shadow.h"
#include "design/t.h"

namespace tavlen {

namespace {
constexpr double kSheetOpen = 0.3;
constexpr qreal kSheetMargin = 24;
constexpr qreal kSheetRadius = 18;
}  // namespace

SheetLayer::SheetLayer(Build build, std::function<void()> dismiss, QSize minimum, QSize ideal, QWidget* parent)
    : QWidget(parent), build_(std::move(build)), dismiss_(std::move(dismiss)), minimum_(minimum), ideal_(ideal) {
    setFocusPolicy(Qt::StrongFocus);
    hide();
    shown_.onDone([this] {
        if (open_) return;
        if (sheet_) sheet_->deleteLater();
        hide();
        Q_EMIT faded();
    });
}

void SheetLayer::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    if (open) {
        if (sheet_) sheet_->deleteLater();
        sheet_ = build_(this);
        if (parentWidget()) setGeometry(parentWidget()->rect());
        place();
        sheet_->show();
        show();
        raise();
        setFocus();
        shown_.to(1, kSheetOpen, Curve::standard());
    } else {
        if (sheet_) sheet_->setEnabled(false);
        shown_.to(0, kSheetOpen * 0.6, Curve::exit());
    }
}

void SheetLayer::place() {
    if (!sheet_) return;
    const QSize avail = size() - QSize(int(kSheetMargin * 2), int(kSheetMargin * 2));
    // An ideal without a height means "as tall as the content at that width".
    QSize s = sheet_->sizeHint();
    if (ideal_.width() > 0) s.setWidth(ideal_.width());
    if (ideal_.height() > 0)
        s.setHeight(ideal_.height());
    else if (sheet_->hasHeightForWidth())
        s.setHeight(sheet_->heightForWidth(s.width()));
    s = s.expandedTo(minimum_).boundedTo(avail.expandedTo(QSize(1, 1)));
    sheet_->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

void SheetLayer::resizeEvent(QResizeEvent*) {
    place();
}

void SheetLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = shown_.value();
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.35 * t)));
    if (sheet_) {
        const QRectF r = QRectF(sheet_->geometry());
        CardShadow::paint(p, r, kSheetRadius, QColor(0, 0, 0, int(255 * 0.3 * t)), 24, QPointF(0, 12));
    }
}

void SheetLayer::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (sheet_ && sheet_->geometry().contains(e->position().toPoint())) return;
    if (dismiss_) dismiss_();
}

void SheetLayer::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        if (dismiss_) dismiss_();
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace tavlen
