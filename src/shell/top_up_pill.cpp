/*
 * Shows the balance and the top-up button in one capsule whose width follows both. An account
 * change, a breakpoint change and setTight() lead to relayout(), which hands the chosen form to
 * the two buttons, tells the parent that the size may have changed and places them again.
 * hintFor(), resizeEvent() and paintEvent() each work out the same height of 36 or 32 from
 * compact(), so these must stay in step. The buttons paint themselves over the capsule, and the
 * glow of one is drawn by the pill beneath it.
 */
#include "shell/top_up_pill.h"

#include <QPainter>
#include <QPainterPath>

#include "design/breakpoints.h"
#include "design/card_shadow.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/faint.h"
#include "design/shell_button.h"
#include "design/tabular_text.h"
#include "state/store.h"

namespace tavlen {

namespace {
constexpr qreal kPad = 4;
constexpr qreal kPillSpacing = 4;

QFont balanceFont(bool compact) {
    return Font::inter(compact ? 14 : 13, QFont::Medium);
}

class BalanceButton : public ShellButton {
public:
    BalanceButton(Store& store, const TopUpPill* pill, QWidget* parent)
        : ShellButton(0.97, 0.15, parent), store_(store), pill_(pill) {}
    bool compact = false;
    mutable qreal glowShown_ = 0;
    QSize sizeHint() const override {
        // Digits of one width: the pill keeps its size while the balance changes.
        return QSizeF(6 + 16 + 8 + TabularText::width(balanceFont(compact), store_.balanceShort()) + 8, 24).toSize();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        applyPress(p);
        const QRectF r = rect();
        const qreal h = hover();
        if (h > 0) {
            QPainterPath path;
            path.addRoundedRect(r, r.height() / 2, r.height() / 2);
            p.fillPath(path, faint(0.08 * h));
        }
        Icon::paint(p, QRectF(6, r.center().y() - 8, 16, 16), Ph::coins, PhWeight::duotone,
                    mix(T::muted(), T::fg(), h));
        const QFont f = balanceFont(compact);
        const QFontMetricsF fm(f);
        p.setPen(T::fg());
        // 30 is the 6 + 16 + 8 of sizeHint(). The ascent is added because the text is placed by
        // its baseline, not by its top.
        TabularText::draw(p, QPointF(30, (r.height() - fm.height()) / 2 + fm.ascent()), f, store_.balanceShort());
    }

private:
    Store& store_;
    const TopUpPill* pill_;
};

class TopUpButton : public ShellButton {
public:
    explicit TopUpButton(QWidget* parent) : ShellButton(0.95, 0.3, parent) {}
    // The round plus in place of the word, as wide as the pill is high inside.
    bool round = false;
    int side = 28;
    mutable qreal glowShown_ = 0;
    QSize sizeHint() const override {
        if (round) return {side, side};
        return QSize(wordWidth(), 24);
    }
    // Gives the width of the word even while `round` is set, which hintFor() needs to weigh the
    // wide form against the round one.
    int wordWidth() const {
        const QFontMetricsF fm(Font::inter(12, QFont::DemiBold));
        return QSizeF(fm.horizontalAdvance("Пополнить") + 20, 24).toSize().width();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        applyPress(p);
        const QRectF r = rect();
        const qreal h = hover();
        // The red glow spreads beyond the button, so the pill paints it
        // under the button; a change of hover repaints the pill.
        if (h != glowShown_ && parentWidget()) {
            // Noted before the pill is asked to repaint: the pill's repaint draws this button
            // again, and without the note each paint would ask for the next.
            glowShown_ = h;
            parentWidget()->update();
        }
        QPainterPath path;
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(path, T::fg(1 - 0.1 * h));
        if (round) {
            Icon::paint(p, QRectF(r.center().x() - 7, r.center().y() - 7, 14, 14), Ph::plus, PhWeight::bold, T::bg());
        } else {
            p.setFont(Font::inter(12, QFont::DemiBold));
            p.setPen(T::bg());
            DrawnText::line(p, r, Qt::AlignCenter, QStringLiteral("Пополнить"));
        }
    }
};
}  // namespace

TopUpPill::TopUpPill(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    balance_ = new BalanceButton(store_, this, this);
    balance_->setAction([this] { store_.go(Page::overview); });
    topUp_ = new TopUpButton(this);
    topUp_->setAction([this] { store_.setShowTopUp(true); });
    // The name stays when the round plus takes the place of the word.
    topUp_->setAccessibleName("Пополнить");
    connect(&store_, &Store::accountChanged, this, [this] { relayout(); });
    relayout();
}

bool TopUpPill::compact() const {
    return Breakpoints::of(this).width < kCompact;
}

void TopUpPill::relayout() {
    const bool c = compact();
    static_cast<BalanceButton*>(balance_)->compact = c;
    auto* topUp = static_cast<TopUpButton*>(topUp_);
    topUp->round = c || tight_;
    topUp->side = int((c ? 36 : 32) - 2 * kPad);
    balance_->setAccessibleName("Баланс: " + store_.balanceText() + " токенов");
    updateGeometry();
    // Called directly, as Qt sends no resize event when the pill keeps its size although its
    // buttons need new places. It comes after `round` and `side` are set, because the top-up
    // button's size hint reads them; the handler does not look at the null event.
    resizeEvent(nullptr);
    update();
}

void TopUpPill::setTight(bool tight) {
    if (tight == tight_) return;
    tight_ = tight;
    relayout();
}

QSize TopUpPill::sizeHint() const {
    return hintFor(tight_);
}

// With a balance button 70 wide and a tight pill in a wide window: h = 32, the plus is 32 - 8 = 24
// and the width 8 + 70 + 4 + 24 + 4 = 110. The last 4 is empty space to the right of the capsule,
// which paintEvent() leaves out.
QSize TopUpPill::hintFor(bool tight) const {
    const bool c = compact();
    const qreal h = c ? 36 : 32;
    const qreal trailing = c ? 0 : 4;
    const qreal topUp = c || tight ? h - 2 * kPad : static_cast<TopUpButton*>(topUp_)->wordWidth();
    const qreal w = kPad * 2 + balance_->sizeHint().width() + kPillSpacing + topUp + trailing;
    return QSizeF(w, h).toSize();
}

void TopUpPill::resizeEvent(QResizeEvent*) {
    const qreal h = compact() ? 36 : 32;
    // The capsule is centred in whatever height is given: in the 56 of the top bar, y = (56 - 32)
    // / 2 = 12.
    const qreal y = (height() - h) / 2;
    const qreal inner = h - 2 * kPad;
    const int bw = balance_->sizeHint().width();
    balance_->setGeometry(QRectF(kPad, y + kPad, bw, inner).toRect());
    topUp_->setGeometry(QRectF(kPad + bw + kPillSpacing, y + kPad, topUp_->sizeHint().width(), inner).toRect());
}

bool TopUpPill::event(QEvent* e) {
    if (e->type() == Breakpoints::changeEvent()) relayout();
    return QWidget::event(e);
}

void TopUpPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal h = compact() ? 36 : 32;
    const qreal trailing = compact() ? 0 : 4;
    const QRectF r(0.5, (height() - h) / 2 + 0.5, width() - trailing - 1, h - 1);
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(path, faint(0.06));
    p.setPen(QPen(T::line(), 1));
    p.drawPath(path);
    // Children are painted after their parent, so the glow drawn last here still lies under the
    // button.
    const qreal glow = static_cast<TopUpButton*>(topUp_)->hover();
    if (glow > 0) {
        const QRectF b = QRectF(topUp_->geometry());
        CardShadow::paint(p, b, b.height() / 2, T::red(0.6 * glow), 7, QPointF(0, 4));
    }
}

}  // namespace tavlen
