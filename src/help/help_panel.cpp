#include "help/help_panel.h"

#include <QMouseEvent>
#include <QPainter>

#include <QPainterPath>
#include "design/fonts.h"
#include "design/t.h"
#include "service/translation.h"
#include "design/icon_button.h"
#include "store.h"

namespace tavlen {

HelpPanel::HelpPanel(Store& store, bool full, QWidget* parent) : QWidget(parent), store_(store), full_(full) {
    close_ = new IconButton(
        Ph::x, 32, 16, PhWeight::regular, T::muted, "Закрыть", [this] { store_.setShowHelp(false); }, this);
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
