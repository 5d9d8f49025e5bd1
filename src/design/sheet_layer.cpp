#include "design/sheet_layer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "design/a11y.h"
#include "design/card_shadow.h"
#include "design/keep_place.h"
#include "design/t.h"

namespace tavlen {

namespace {
constexpr double kSheetOpen = 0.3;
constexpr qreal kSheetMargin = 24;
}  // namespace

SheetLayer::SheetLayer(Build build, std::function<void()> dismiss, QSize minimum, QSize ideal, QWidget* parent)
    : QWidget(parent), build_(std::move(build)), dismiss_(std::move(dismiss)), minimum_(minimum), ideal_(ideal) {
    // Takes the focus when it opens a sheet without controls (for Escape)
    // but is no Tab stop: Tab goes round the sheet's own controls.
    setFocusPolicy(Qt::ClickFocus);
    A11y::mark(this, QAccessible::Dialog);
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
        if (QWidget* f = A11y::opener(); f && f != this && !isAncestorOf(f)) {
            before_ = f;
            beforeKey_ = KeepPlace::keyOf(f);
        }
        sheet_ = build_(this);
        if (parentWidget()) setGeometry(parentWidget()->rect());
        place();
        sheet_->show();
        show();
        raise();
        nameAfterSheet();
        // The reader lands on the sheet's first control, as the keyboard
        // does; a sheet that put the focus somewhere of its own keeps it.
        if (const QWidget* f = QApplication::focusWidget(); !f || !sheet_->isAncestorOf(f)) {
            const QList<QWidget*> controls = A11y::screenOrder(sheet_);
            if (controls.isEmpty())
                setFocus();
            else
                controls.first()->setFocus(A11y::pointerLast() ? Qt::PopupFocusReason : Qt::TabFocusReason);
        }
        shown_.to(1, kSheetOpen, Curve::standard());
    } else {
        const QWidget* f = QApplication::focusWidget();
        const bool ours = !f || f == this || isAncestorOf(f);
        // The opener takes the focus back before the sheet is disabled: a
        // disabled control drops the focus, and a reader would hear where
        // it fell on the way.
        if (ours && before_ && before_->isVisible())
            before_->setFocus(Qt::OtherFocusReason);
        else if (ours && !beforeKey_.isEmpty() && parentWidget())
            KeepPlace::focusKeyed(window(), beforeKey_, Qt::OtherFocusReason);
        if (sheet_) sheet_->setEnabled(false);
        before_ = nullptr;
        beforeKey_.clear();
        shown_.to(0, kSheetOpen * 0.6, Curve::exit());
    }
}

void SheetLayer::setOpener(QWidget* w) {
    before_ = w;
    beforeKey_ = w ? KeepPlace::keyOf(w) : QString();
}

void SheetLayer::nameAfterSheet() {
    // One dialog to a reader: the layer, named by the sheet (readerText); a
    // sheet that called itself a dialog is only its content.
    if (A11y::markedRole(sheet_) == QAccessible::Dialog) A11y::mark(sheet_, QAccessible::Grouping);
    ReaderText::changed(this);
}

QString SheetLayer::readerText() const {
    if (!sheet_) return {};
    if (!sheet_->accessibleName().isEmpty()) return sheet_->accessibleName();
    const QList<QWidget*> all = sheet_->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (A11y::markedRole(w) != QAccessible::Heading || !w->isVisibleTo(sheet_)) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (const QString name = a ? a->text(QAccessible::Name) : QString(); !name.isEmpty()) return name;
    }
    return {};
}

void SheetLayer::place() {
    if (!sheet_) return;
    const QSize avail = size() - QSize(int(kSheetMargin * 2), int(kSheetMargin * 2));
    // An ideal without a height means "as tall as the content at that width".
    QSize s = sheet_->sizeHint();
    if (ideal_.width() > 0) s.setWidth(ideal_.width());
    // The height follows the width the sheet really gets: in a narrow window
    // its texts wrap onto more lines than at the ideal width.
    s.setWidth(std::max(1, std::min(std::max(s.width(), minimum_.width()), avail.width())));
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
        CardShadow::paint(p, r, kCardRadius, QColor(0, 0, 0, int(255 * 0.3 * t)), 24, QPointF(0, 12));
    }
}

void SheetLayer::paintCard(QWidget* sheet) {
    QPainter p(sheet);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(sheet->rect()), kCardRadius, kCardRadius);
    p.fillPath(path, T::card());
}

void SheetLayer::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (sheet_ && sheet_->geometry().contains(e->position().toPoint())) return;
    if (dismiss_) dismiss_();
}

bool SheetLayer::focusNextPrevChild(bool next) {
    return A11y::trapTab(this, next);
}

void SheetLayer::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        if (dismiss_) dismiss_();
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace tavlen
