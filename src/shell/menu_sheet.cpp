#include "shell/menu_sheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "design/a11y.h"
#include "design/card_shadow.h"
#include "design/shell_button.h"
#include "design/t.h"
#include "shell/side_panel.h"
#include "shell/sidebar_content.h"
#include "state/store.h"

namespace tavlen {

namespace {
constexpr double kSlideIn = 0.42;
constexpr double kSlideOut = 0.32;
constexpr int kClearAfterMs = 300;
constexpr qreal kDragMin = 12;
constexpr qreal kCloseTravel = -70;
constexpr qreal kClosePredicted = -160;
// The speed a flick ends with is read from the pointer's last movements only,
// as a fling would carry it: the moves of the last tenth of a second, and none
// from before a rest of the pointer (a gap in its moves).
constexpr qint64 kSpeedWindowMs = 100;
constexpr qint64 kRestGapMs = 40;
constexpr qreal kCarryMs = 250;
}  // namespace

MenuSheet::MenuSheet(Store& store, Menus& menus, qreal width, QWidget* parent)
    : QWidget(parent), store_(store), width_(width) {
    A11y::mark(this, QAccessible::Dialog, QStringLiteral("Меню"));
    content_ = new SidebarContent(store_, menus, true, this);
    // Drags on the panel are watched without taking clicks from its rows.
    content_->installEventFilter(this);
    for (QWidget* w : content_->findChildren<QWidget*>()) w->installEventFilter(this);
    shown_.onStep([this] { place(); });
    shown_.onDone([this] {
        place();
        if (closing_) hide();
    });
    shown_.to(1, kSlideIn, Curve::standard());
}

MenuSheet::~MenuSheet() {
    release();
}

void MenuSheet::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (appeared_) return;
    appeared_ = true;
    // The control a click opened it from gets the focus back, not the one
    // the keyboard was on before the click.
    if (QWidget* f = A11y::opener(); f && !isAncestorOf(f)) before_ = f;
    // The ring shows when the keyboard opened the sheet, not the pointer.
    auto* opener = qobject_cast<ShellButton*>(before_.data());
    const QList<QWidget*> order = A11y::screenOrder(content_);
    if (!order.isEmpty()) order.first()->setFocus(opener && opener->focusRingShown() ? Qt::TabFocusReason : Qt::PopupFocusReason);
}

bool MenuSheet::focusNextPrevChild(bool next) {
    return A11y::trapTab(content_, next);
}

void MenuSheet::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && !closing_) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void MenuSheet::release() {
    const QWidget* f = QApplication::focusWidget();
    if ((!f || f == this || isAncestorOf(f)) && before_ && before_->isVisible() && before_->isEnabled() &&
        !isAncestorOf(before_))
        before_->setFocus(Qt::OtherFocusReason);
    // Nothing of a sheet on its way out is a Tab stop.
    content_->setEnabled(false);
}

void MenuSheet::setSheetWidth(qreal width) {
    width_ = width;
    place();
}

QRectF MenuSheet::panelRect() const {
    const qreal hidden = -40 - width_;
    const qreal x = hidden * (1 - shown_.value()) + std::min<qreal>(drag_, 0);
    return QRectF(x, 0, width_, height());
}

void MenuSheet::place() {
    content_->setGeometry(panelRect().toRect());
    update();
}

void MenuSheet::resizeEvent(QResizeEvent*) {
    place();
}

void MenuSheet::close() {
    if (!closing_) release();
    closing_ = true;
    shown_.to(0, kSlideOut, Curve::standard());
    QPointer<MenuSheet> self(this);
    Store* store = &store_;
    QTimer::singleShot(kClearAfterMs, store, [store, self] {
        store->setShowMenu(false);
        if (self) self->deleteLater();
    });
}

void MenuSheet::leave() {
    if (closing_) return;
    release();
    closing_ = true;
    // It takes no input while it goes.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    shown_.onDone([this] { deleteLater(); });
    if (shown_.value() <= 0 && !shown_.isRunning())
        deleteLater();
    else
        shown_.to(0, kSlideOut, Curve::standard());
}

void MenuSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.5 * shown_.value())));
    const QRectF r = panelRect();
    CardShadow::paint(p, r, 0, QColor(0, 0, 0, int(255 * 0.35)), 30, QPointF(8, 0));
    paintSidePanelBackground(p, r);
    p.fillRect(QRectF(r.right() - 1, 0, 1, height()), T::line());
}

void MenuSheet::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (!panelRect().contains(e->position())) close();
}

void MenuSheet::remember(quint64 ms, qreal x) {
    // Events from another source may carry an older clock; the track stays in
    // order so a speed is never read from a step back in time.
    if (!track_.empty() && ms < track_.back().ms) ms = track_.back().ms;
    track_.push_back({ms, x});
    // Only the newest moves are ever read; older ones are dropped as they age.
    while (track_.size() > 1 && track_.back().ms - track_.front().ms > quint64(kSpeedWindowMs)) track_.pop_front();
}

qreal MenuSheet::endSpeed() const {
    if (track_.size() < 2) return 0;
    const Sample& last = track_.back();
    std::size_t first = track_.size() - 1;
    while (first > 0) {
        const Sample& before = track_[first - 1];
        if (last.ms - before.ms > quint64(kSpeedWindowMs)) break;
        if (track_[first].ms - before.ms > quint64(kRestGapMs)) break;
        --first;
    }
    const quint64 span = last.ms - track_[first].ms;
    if (span == 0) return 0;
    return (last.x - track_[first].x) / qreal(span);
}

bool MenuSheet::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                dragFrom_ = e->globalPosition();
                track_.clear();
                track_.push_back({e->timestamp(), e->globalPosition().x()});
                dragging_ = false;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (!dragFrom_) break;
            const QPointF d = e->globalPosition() - *dragFrom_;
            remember(e->timestamp(), e->globalPosition().x());
            if (!dragging_ && QLineF(QPointF(), d).length() >= kDragMin) dragging_ = true;
            if (dragging_) {
                drag_ = d.x();
                place();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (!dragFrom_) break;
            const bool wasDragging = dragging_;
            const qreal travel = e->globalPosition().x() - dragFrom_->x();
            remember(e->timestamp(), e->globalPosition().x());
            // A flick's end is predicted from its speed, as a fling would carry it.
            const qreal predicted = travel + endSpeed() * kCarryMs;
            dragFrom_.reset();
            track_.clear();
            dragging_ = false;
            drag_ = 0;
            place();
            if (wasDragging) {
                if (travel < kCloseTravel || predicted < kClosePredicted) close();
                return true;  // a drag is no click
            }
            break;
        }
        default:
            break;
    }
    return false;
}

}  // namespace tavlen
