#include "help/help_panel.h"

#include <QMouseEvent>
#include <QPainter>

#include <QPainterPath>
#include <QApplication>

#include "design/a11y.h"
#include "design/shell_button.h"
#include "design/fonts.h"
#include "design/t.h"
#include "service/translation.h"
#include "design/icon_button.h"
#include "store.h"

namespace tavlen {

HelpPanel::HelpPanel(Store& store, bool full, QWidget* parent) : QWidget(parent), store_(store), full_(full) {
    close_ = new IconButton(
        Ph::x, 32, 16, PhWeight::regular, T::muted, "Закрыть", [this] { store_.setShowHelp(false); }, this);
    A11y::mark(this, QAccessible::Dialog, QStringLiteral("Помощь"));
    setAccessibleDescription(L("This section is not available yet"));
}

HelpPanel::~HelpPanel() {
    const QWidget* f = QApplication::focusWidget();
    if ((!f || f == this || isAncestorOf(f)) && before_ && before_->isVisible())
        before_->setFocus(Qt::OtherFocusReason);
}

void HelpPanel::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The panel takes the focus on its close button, so the keyboard is in it.
    if (QWidget* f = QApplication::focusWidget(); f && !isAncestorOf(f) && !before_) before_ = f;
    // The ring shows when the keyboard opened the panel, not the pointer.
    auto* opener = qobject_cast<ShellButton*>(before_.data());
    close_->setFocus(opener && opener->focusRingShown() ? Qt::TabFocusReason : Qt::PopupFocusReason);
}

bool HelpPanel::focusNextPrevChild(bool next) {
    return A11y::trapTab(this, next);
}

void HelpPanel::setFull(bool full) {
    full_ = full;
    resizeEvent(nullptr);
    update();
}

QRect HelpPanel::frameIn(const QRect& window, bool full) {
    if (full) return window;
    return QRect(window.width() - int(kWidth) - 12, 12, int(kWidth), window.height() - 24);
}

void HelpPanel::resizeEvent(QResizeEvent*) {
    const QRectF r = rect();
    close_->move(int(r.right() - 44), int(r.top() + 12));
}

void HelpPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, full_ ? 0 : 18, full_ ? 0 : 18);
    p.fillPath(path, T::card());
    p.setPen(QPen(T::line(), 1));
    p.drawPath(path);
    p.setPen(T::fg());
    p.setFont(Font::inter(17, QFont::DemiBold));
    p.drawText(QRectF(r.left() + 20, r.top() + 14, r.width() - 80, 28), Qt::AlignVCenter | Qt::AlignLeft, "Помощь");
    p.setPen(T::muted());
    p.setFont(Font::inter(13.5));
    p.drawText(r.adjusted(24, 60, -24, -24), Qt::AlignCenter | Qt::TextWordWrap,
               L("This section is not available yet"));
}

}  // namespace tavlen
