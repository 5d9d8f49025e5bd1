/*
 * Shows the steps of the guide as a row of clickable items and switches between a named and a
 * compact form. The items keep no copy of the current step or the summaries; they ask the page
 * whenever they are measured or painted. The one state they share is the stepper's compact_, which
 * refresh() settles before it calls sync() on each item. refresh() runs again when the window is
 * shown, when its breakpoint changes and when a resize would change the form.
 */
#include "connect/connect_stepper.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

#include "connect/connect_page.h"
#include "connect/connect_tint.h"
#include "design/breakpoints.h"
#include "design/drawn_text.h"
#include "design/shell_button.h"
#include "design/fonts.h"
#include "design/t.h"

namespace tavlen {

namespace {

// One step of the row: a numbered mark, its name and, for a finished step, the choice made there.
// Both references to the outside, page_ and stepper_, are read live, so the item needs sync()
// after the current step or the form has changed.
class StepItem : public ShellButton {
public:
    StepItem(ConnectPage& page, ConnectStep step, ConnectStepper* stepper)
        : ShellButton(1, 0, stepper), page_(page), step_(step), stepper_(stepper) {
        setAction([this] { page_.go(step_); });
        sync();
    }
    void sync() {
        const bool cur = page_.step() == step_;
        const bool narrow = stepper_->compact();
        QString name = stepName(step_);
        // Finished steps also read out their choice, whether or not there is room to paint it:
        // with m1 picked, the second step becomes "2. Model · m1".
        if (position(step_) < position(page_.step())) {
            if (auto s = page_.summary(step_); s && !s->isEmpty()) name += QStringLiteral(" · ") + *s;
        }
        setAccessibleName(QString::number(position(step_) + 1) + ". " + name);
        // In the compact form only the current step grows; the others stay at their sizeHint(),
        // which is just the mark and its padding. The hint depends on the step and the form, hence
        // updateGeometry() after it.
        setSizePolicy(cur || !narrow ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        const bool cur = page_.step() == step_;
        const bool narrow = stepper_->compact();
        // paintEvent() picks its padding by the same rule; if the two differed, the name would not
        // fit the width asked for here.
        const qreal pad = !cur && narrow ? ConnectStepper::kItemPadNarrow : ConnectStepper::kItemPad;
        qreal w = 2 * pad + ConnectStepper::kMark;
        if (showsName()) w += ConnectStepper::kGap + nameWidth();
        return QSize(int(std::ceil(w)), int(ConnectStepper::kItemHeight));
    }
    // The width of the item with its name, whatever the room.
    qreal namedWidth() const {
        // Leaves compact out on purpose: the stepper uses this width to decide on the form, so it
        // must not depend on the form in use. It does depend on the current step, whose name is
        // set in a heavier font.
        return std::ceil(2 * ConnectStepper::kItemPad + ConnectStepper::kMark + ConnectStepper::kGap + nameWidth());
    }
    // A name shown is shown whole; the stepper turns compact before that.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        const int cur = position(page_.step()), i = position(step_);
        const bool narrow = stepper_->compact();
        if (i == cur) {
            p.setPen(Qt::NoPen);
            p.setBrush(tint(9));
            p.drawRoundedRect(r, ConnectStepper::kItemRadius, ConnectStepper::kItemRadius);
        }
        if (hasFocus() && !hovered()) {
            p.setPen(QPen(T::fg(0.35), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), ConnectStepper::kItemRadius,
                              ConnectStepper::kItemRadius);
        }
        const qreal pad = i != cur && narrow ? ConnectStepper::kItemPadNarrow : ConnectStepper::kItemPad;
        const QRectF mark(pad, (r.height() - ConnectStepper::kMark) / 2, ConnectStepper::kMark, ConnectStepper::kMark);
        QString markText = QString::number(i + 1);
        QColor markColor = T::fg();
        // The mark has three looks: filled with the brand color for the current step, tinted with
        // a check mark for earlier ones, outlined with the number for later ones.
        if (i == cur) {
            p.setPen(Qt::NoPen);
            p.setBrush(T::brand());
            p.drawEllipse(mark);
            markColor = kWhite();
        } else if (i < cur) {
            p.setPen(Qt::NoPen);
            p.setBrush(tint(12));
            p.drawEllipse(mark);
            markText = QStringLiteral("✓");
        } else {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(T::line(), 1));
            // Half of the 1-wide pen, which keeps the outline within the size of the filled marks.
            p.drawEllipse(mark.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        p.setPen(markColor);
        p.setFont(Font::inter(ConnectStepper::kMarkFont, QFont::DemiBold));
        DrawnText::line(p, mark, Qt::AlignCenter, markText);
        if (!showsName()) return;
        qreal x = mark.right() + ConnectStepper::kGap;
        const qreal right = r.width() - pad;
        p.setFont(nameFont());
        p.setPen(i == cur ? T::fg() : T::muted());
        // line() returns how far the name reached, and the summary starts from there. qMax keeps
        // the rectangle from getting a negative width when the item is squeezed.
        x += DrawnText::line(p, QRectF(x, 0, qMax<qreal>(0, right - x), r.height()), Qt::AlignLeft, stepName(step_));
        const auto summary = page_.summary(step_);
        if (i < cur && Breakpoints::of(this).width >= Breakpoints::large && summary && !summary->isEmpty()) {
            x += ConnectStepper::kGap;
            // A summary says which tool or model was picked: shown whole
            // where it fits, else not at all (a cut name says nothing).
            const QFont font = Font::mono(ConnectStepper::kSummary);
            const QString text = QStringLiteral("· ") + *summary;
            if (QFontMetricsF(font).horizontalAdvance(text) <= right - x) {
                p.setFont(font);
                p.setPen(T::muted());
                DrawnText::line(p, QRectF(x, 0, right - x, r.height()), Qt::AlignLeft, text);
            }
        }
    }

private:
    // Shared by sizeHint() and paintEvent(), so room for a name is asked for exactly when the name
    // is drawn.
    bool showsName() const { return page_.step() == step_ || !stepper_->compact(); }
    qreal nameWidth() const { return QFontMetricsF(nameFont()).horizontalAdvance(stepName(step_)); }
    QFont nameFont() const {
        const bool narrow = Breakpoints::of(this).width < Breakpoints::narrow;
        return Font::inter(narrow ? ConnectStepper::kNameNarrow : ConnectStepper::kName,
                           page_.step() == step_ ? QFont::Medium : QFont::Normal);
    }
    ConnectPage& page_;
    ConnectStep step_;
    const ConnectStepper* stepper_;
};

}  // namespace

ConnectStepper::ConnectStepper(ConnectPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(kPad), int(kPad), int(kPad), int(kPad));
    row->setSpacing(int(kSpacing));
    // items_ follows the order of connectSteps(), and the other methods rely on the index of an
    // item being the position() of its step.
    for (ConnectStep s : connectSteps()) {
        auto* item = new StepItem(page, s, this);
        items_.append(item);
        row->addWidget(item);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refresh();
}

bool ConnectStepper::fitsNamed(qreal width) const {
    // Four items have three gaps between them. The sum is the same in either form, so the answer
    // does not flip once the form has changed.
    qreal need = 2 * kPad + (items_.size() - 1) * kSpacing;
    for (ShellButton* item : items_) need += static_cast<StepItem*>(item)->namedWidth();
    return need <= width;
}

// Reports the width of the compact form even while all names are shown. With the named width as
// the minimum, a parent layout could not make the stepper narrow enough for resizeEvent() to
// switch forms.
QSize ConnectStepper::minimumSizeHint() const {
    qreal w = 2 * kPad + (items_.size() - 1) * kSpacing;
    for (int i = 0; i < items_.size(); ++i)
        w += i == position(page_.step()) ? static_cast<StepItem*>(items_[i])->namedWidth() : 2 * kItemPadNarrow + kMark;
    return QSize(int(std::ceil(w)), QWidget::minimumSizeHint().height());
}

void ConnectStepper::refresh() {
    // The window's width decides first; where the four named items still do
    // not fit (a side panel beside a medium window), the stepper takes its
    // narrow form and names only the current step.
    compact_ = Breakpoints::of(this).width < Breakpoints::narrow || !fitsNamed(width());
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (int i = 0; i < items_.size(); ++i) {
        // Needs compact_ to be set already, since sync() and the size hints it renews read it
        // through compact().
        static_cast<StepItem*>(items_[i])->sync();
        // Stretch goes to the same items that sync() lets expand; the rest keep their fixed width.
        const bool stretch = !compact_ || i == position(page_.step());
        row->setStretch(i, stretch ? 1 : 0);
    }
    update();
}

void ConnectStepper::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Repeats the condition from refresh(), and the two must stay alike. Comparing first spares
    // the items a new layout on resizes that leave the form as it is.
    if (compact_ != (Breakpoints::of(this).width < Breakpoints::narrow || !fitsNamed(width()))) refresh();
}

void ConnectStepper::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moves the 1-wide border half a unit inward so that it is not cut at the edge; the radius
    // shrinks by the same half.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(tint(2));
    p.setPen(QPen(T::line(), 1));
    p.drawRoundedRect(r, kRadius - 0.5, kRadius - 0.5);
}

bool ConnectStepper::event(QEvent* e) {
    // The width measured in the constructor need not be the final one, so the form is decided
    // again on show. The event still goes on to QWidget.
    if (e->type() == Breakpoints::changeEvent() || e->type() == QEvent::Show) refresh();
    return QWidget::event(e);
}

}  // namespace tavlen
