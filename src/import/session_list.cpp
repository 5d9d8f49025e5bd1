/*
 * Paints a box of session rows and lets mouse and keyboard tick them. Sessions come in through
 * setSessions(); painting, hit testing and size hints all derive their geometry from rowHeight().
 * Clicks and keys end in toggle() or setCurrent(), and toggle() calls the owner's callback last.
 * Ticks are kept by URL, while pressed_ and current_ are row numbers.
 */
#include "import/session_list.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "design/a11y.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "import/session_list_accessible.h"
#include "design/icon.h"
#include "design/t.h"
#include "service/fmt.h"

namespace tavlen {

SessionList::SessionList(QWidget* parent) : QWidget(parent) {
    // Comes before setAccessibleName(), which can already make Qt look up and cache an accessible
    // interface for this widget.
    SessionListAccessible::install();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Сессии на этом компьютере"));
}

void SessionList::setSessions(QList<SessionImporter::Found> sessions) {
    // Cut before storing, so that rows_, the height and the accessible children agree: 45 sessions
    // leave the first 30. picked_ is not touched, so a URL that is listed again keeps its tick.
    if (sessions.size() > kMaxRows) sessions.resize(kMaxRows);
    rows_ = std::move(sessions);
    current_ = 0;
    setFixedHeight(int(std::ceil(rows_.size() * rowHeight())));
    updateGeometry();
    update();
}

QString SessionList::title(const SessionImporter::Found& s) {
    if (s.project.isEmpty()) return s.agent;
    // Empty parts are skipped, so a trailing slash does not matter: /home/me/app/ gives app.
    const QString last = s.project.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    return s.agent + QStringLiteral(" · ") + last;
}

QString SessionList::detail(const SessionImporter::Found& s) {
    // In UTC the ISO text ends in Z and so carries its own offset: 15:00 at +03:00 becomes
    // 12:00:00Z.
    const QString iso = s.date.toUTC().toString(Qt::ISODate);
    return Fmt::when(iso) + QStringLiteral(" · ") + Fmt::bytes(s.size);
}

qreal SessionList::rowHeight() {
    const qreal title = QFontMetricsF(Font::inter(kTitleSize, QFont::Medium)).height();
    const qreal detail = QFontMetricsF(Font::inter(kDetailSize)).height();
    // Rounded up so that rows start at whole coordinates: 16 + 16.4 + 1 + 14.2 = 47.6 makes rows
    // of 48, the third starting at 96.
    return std::ceil(2 * kPadY + title + kLineGap + detail);
}

QRectF SessionList::rowRect(int i) const {
    return QRectF(0, i * rowHeight(), width(), rowHeight());
}

QSize SessionList::sizeHint() const {
    return QSize(400, int(std::ceil(rows_.size() * rowHeight())));
}

QSize SessionList::minimumSizeHint() const {
    return QSize(120, int(std::ceil(rows_.size() * rowHeight())));
}

int SessionList::rowAt(const QPointF& p) const {
    // A negative y needs its own test, since int() rounds towards zero and would turn -5 into row
    // 0. With rows of 48, y = 100 falls in row 2.
    if (p.x() < 0 || p.x() >= width() || p.y() < 0) return -1;
    const int i = int(p.y() / rowHeight());
    return i < rows_.size() ? i : -1;
}

void SessionList::toggle(int i) {
    if (i < 0 || i >= rows_.size()) return;
    const QUrl url = rows_[i].url;
    if (picked_.contains(url))
        picked_.remove(url);
    else
        picked_.insert(url);
    // Must follow the change to picked_, because setCurrent() builds the spoken description from
    // it.
    setCurrent(i);
    update();
    if (onPicked_) onPicked_();
}

void SessionList::setCurrent(int i) {
    // With no rows the bounds below would be 0 and -1, which std::clamp does not allow.
    if (rows_.isEmpty()) return;
    current_ = std::clamp(i, 0, int(rows_.size()) - 1);
    const auto& s = rows_[current_];
    setAccessibleDescription(title(s) + QStringLiteral(", ") + detail(s) +
                             (picked_.contains(s.url) ? QStringLiteral(", выбрано") : QString()));
    QAccessibleEvent ev(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&ev);
    // The reader speaks the row the keyboard is on, entering by Tab too.
    if (hasFocus()) A11y::focusItem(this, current_);
    update();
}

void SessionList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(box, kRadius, kRadius);
    p.save();
    // Keeps the pressed fill and the hairlines inside the rounded corners. The outline is stroked
    // after restore(), since this clip would cut off its outer half.
    p.setClipPath(outline);
    const QFont titleFont = Font::inter(kTitleSize, QFont::Medium);
    const QFont detailFont = Font::inter(kDetailSize);
    const qreal titleH = QFontMetricsF(titleFont).height();
    const qreal detailH = QFontMetricsF(detailFont).height();
    for (int i = 0; i < rows_.size(); ++i) {
        const QRectF r = rowRect(i);
        const auto& s = rows_[i];
        if (i == pressed_) p.fillRect(r, T::fg(0.04));
        const bool ticked = picked_.contains(s.url);
        const QRectF tick(r.left() + kPadX, r.center().y() - kTick / 2, kTick, kTick);
        if (ticked) {
            QPainterPath sq;
            sq.addRoundedRect(tick.adjusted(1, 1, -1, -1), 3.5, 3.5);
            p.fillPath(sq, T::brand());
            Icon::paint(p, tick.adjusted(2.5, 2.5, -2.5, -2.5), Ph::check, PhWeight::bold, T::card());
        } else {
            Icon::paint(p, tick, Ph::square, PhWeight::regular, T::muted());
        }
        const qreal x = tick.right() + kSpacing;
        // At a width of 120 the text starts at 12 + 15 + 10 = 37 and gets 120 - 12 - 37 = 71; it
        // never goes below 0.
        const qreal w = std::max<qreal>(0, r.right() - kPadX - x);
        p.setFont(titleFont);
        p.setPen(T::fg());
        const qreal top = r.top() + kPadY;
        DrawnText::line(p, QRectF(x, top, w, titleH), Qt::AlignLeft | Qt::AlignVCenter, title(s), TextFit::elide);
        p.setFont(detailFont);
        p.setPen(T::muted());
        DrawnText::line(p, QRectF(x, top + titleH + kLineGap, w, detailH), Qt::AlignLeft | Qt::AlignVCenter, detail(s),
                        TextFit::elide);
        if (hasFocus() && i == current_) {
            p.setPen(QPen(T::brand(0.6), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(3, 3, -3, -3), 8, 8);
        }
        // A hairline under every row but the last.
        if (i + 1 < rows_.size()) p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), T::line(0.6));
    }
    p.restore();
    p.setPen(QPen(T::line(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

void SessionList::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    pressed_ = rowAt(e->position());
    update();
}

void SessionList::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    const int at = rowAt(e->position());
    const int was = pressed_;
    pressed_ = -1;
    // Press and release must meet on the same row, so dragging away cancels. toggle() repaints by
    // itself; the other branch repaints to remove the pressed fill.
    if (at >= 0 && at == was)
        toggle(at);
    else
        update();
}

void SessionList::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Up:
            setCurrent(current_ - 1);
            break;
        case Qt::Key_Down:
            setCurrent(current_ + 1);
            break;
        case Qt::Key_Home:
            setCurrent(0);
            break;
        case Qt::Key_End:
            setCurrent(int(rows_.size()) - 1);
            break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            toggle(current_);
            break;
        default:
            // The base class ignores keys it has no use for, which lets them travel on to the
            // parent.
            QWidget::keyPressEvent(e);
            return;
    }
}

void SessionList::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    // The row stays the same; the call announces it to the reader and repaints for the focus ring.
    setCurrent(current_);
}

void SessionList::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    update();
}

}  // namespace tavlen
