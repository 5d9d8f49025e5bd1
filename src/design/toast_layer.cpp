#include "design/toast_layer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "design/box_card.h"
#include "design/card_shadow.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/a11y.h"
#include "design/t.h"
#include "design/drawn_text.h"

namespace tavlen {

namespace {
// The click target over the card: a sibling of the layer, just above it.
class ToastHit : public QWidget {
public:
    ToastHit(QWidget* parent, std::function<void()> onClick) : QWidget(parent), onClick_(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
    }

private:
    std::function<void()> onClick_;
};
}  // namespace

ToastLayer::ToastLayer(QWidget* parent) : QWidget(parent), hit_(new ToastHit(parent, [this] { clicked(); })) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    A11y::mark(this, QAccessible::AlertMessage);
    // Shown only while it has a card: an empty alert is nothing a screen
    // reader should find.
    QWidget::hide();
    hit_->hide();
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

ToastLayer::~ToastLayer() {
    delete hit_;
}

qreal ToastLayer::cardWidth() const {
    return qMax<qreal>(0, qMin(kMaxWidth, width() - 2 * kSide));
}

namespace {
QFont toastTextFont() {
    return Font::inter(ToastLayer::kTextFont, QFont::Medium);
}
QFont toastDetailFont() {
    return Font::inter(ToastLayer::kDetailFont);
}
qreal toastTextWidth(qreal cardWidth) {
    return qMax<qreal>(1, cardWidth - 2 * ToastLayer::kPadX - ToastLayer::kIcon - ToastLayer::kGap);
}
}  // namespace

ToastLayer::Lines ToastLayer::linesFor(const Toast& t, qreal textWidth) const {
    Lines l;
    l.width = textWidth;
    l.text = DrawnText::clampedLines(t.text, toastTextFont(), textWidth, kTextLines);
    if (t.detail)
        l.detail = std::max(1, DrawnText::clampedLines(*t.detail, toastDetailFont(), textWidth, kDetailLines));
    return l;
}

QRectF ToastLayer::rectFor(const Lines& l) const {
    const qreal w = cardWidth();
    qreal h = l.text * QFontMetricsF(toastTextFont()).height();
    if (l.detail > 0) h += kLineGap + l.detail * QFontMetricsF(toastDetailFont()).height();
    h = qMax(h, kIcon) + 2 * kPadY;
    return QRectF((width() - w) / 2, height() - kBottom - h, w, h);
}

QRectF ToastLayer::cardRectFor(const Toast& t) const {
    return rectFor(linesFor(t, toastTextWidth(cardWidth())));
}

QRectF ToastLayer::cardRectOf(const Card& c) const {
    const qreal textWidth = toastTextWidth(cardWidth());
    if (c.lines.width != textWidth) c.lines = linesFor(c.toast, textWidth);
    return rectFor(c.lines);
}

QRectF ToastLayer::cardRect() const {
    for (const Card& c : cards_)
        if (!c.leaving) return cardRectOf(c);
    return {};
}

void ToastLayer::show(const std::optional<Toast>& t) {
    const bool byClick = clickedClear_;
    clickedClear_ = false;
    // The shown card stays when the value is the same notice.
    if (t && !cards_.empty() && !cards_.back().leaving && cards_.back().toast == *t) return;
    for (Card& c : cards_) {
        if (c.leaving) continue;
        c.leaving = true;
        Anim* a = c.shown.get();
        const Toast id = c.toast;
        a->onDone([this, id] {
            // Removed after its transition, never inside a handler of its own.
            QMetaObject::invokeMethod(
                this,
                [this, id] {
                    std::erase_if(cards_, [&](const Card& k) {
                        return k.leaving && k.toast.id == id.id && k.shown->value() <= 0;
                    });
                    hideWhenEmpty();
                    update();
                },
                Qt::QueuedConnection);
        });
        // Replaced: the shared curve at the notice's pace; cleared by a click:
        // 0.3 s on the shared curve; cleared by the timer: the exit curve.
        if (t)
            a->to(0, kEnter, Curve::standard());
        else if (byClick)
            a->to(0, kDismiss, Curve::standard());
        else
            a->to(0, kDismiss, Curve::exit());
    }
    if (t) {
        Card c{*t, std::make_unique<Anim>(this, 0), false};
        c.shown->to(1, kEnter, Curve::standard());
        cards_.push_back(std::move(c));
        nameAfterCard();
        QWidget::show();
        // A notice is an alert: a screen reader speaks it when it comes on
        // screen. A window built anew shows its notice before it has its
        // size, so the alert waits until then.
        announceDue_ = !isVisible();
        if (!announceDue_) A11y::announce(this);
    }
    hideWhenEmpty();
    syncHit();
    update();
}

void ToastLayer::nameAfterCard() {
    const auto c = std::find_if(cards_.cbegin(), cards_.cend(), [](const Card& k) { return !k.leaving; });
    if (c == cards_.cend()) return;
    // Read as the lines the card shows at the width it has now, never as
    // megabytes of words: named again whenever that width changes.
    const qreal tw = toastTextWidth(cardWidth());
    QString name = DrawnText::clampedText(c->toast.text, toastTextFont(), tw, kTextLines);
    if (c->toast.detail)
        name += QLatin1Char('\n') + DrawnText::clampedText(*c->toast.detail, toastDetailFont(), tw, kDetailLines);
    if (name != accessibleName()) A11y::mark(this, QAccessible::AlertMessage, name);
}

void ToastLayer::hideWhenEmpty() {
    if (!cards_.empty() || isHidden()) return;
    setAccessibleName(QString());
    announceDue_ = false;
    QWidget::hide();
}

void ToastLayer::clicked() {
    clickedClear_ = true;
    Q_EMIT dismissed();
    // Nobody answered with show(): the layer clears its card itself.
    if (clickedClear_) show(std::nullopt);
    clickedClear_ = false;
}

void ToastLayer::syncHit() {
    const QRectF r = cardRect();
    if (r.isEmpty()) {
        hit_->hide();
        return;
    }
    hit_->setGeometry(mapToParent(r.toAlignedRect().topLeft()).x(), mapToParent(r.toAlignedRect().topLeft()).y(),
                      r.toAlignedRect().width(), r.toAlignedRect().height());
    hit_->setVisible(isVisible() || !parentWidget() || parentWidget()->isVisible());
    restack();
}

// Keeps the hit area directly above the layer whatever the shell raises.
void ToastLayer::restack() {
    if (restacking_ || !hit_->parentWidget()) return;
    restacking_ = true;
    hit_->stackUnder(this);
    stackUnder(hit_);
    restacking_ = false;
}

bool ToastLayer::event(QEvent* e) {
    if (e->type() == QEvent::ZOrderChange) restack();
    if (e->type() == QEvent::Hide) hit_->hide();
    if (e->type() == QEvent::Resize) nameAfterCard();
    if (e->type() == QEvent::Show) {
        syncHit();
        // Told once Qt has told the reader the layer is there.
        if (std::exchange(announceDue_, false))
            QMetaObject::invokeMethod(
                this, [this] { if (isVisible()) A11y::announce(this); }, Qt::QueuedConnection);
    }
    return QWidget::event(e);
}

bool ToastLayer::eventFilter(QObject* o, QEvent* e) {
    if (o == parentWidget() && e->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        syncHit();
    }
    return QWidget::eventFilter(o, e);
}

void ToastLayer::paintCard(QPainter& p, const Card& c) {
    const qreal s = c.shown->value();
    if (s <= 0) return;
    const QRectF r0 = cardRectOf(c);
    // Rises in from below the bottom edge.
    const qreal travel = r0.height() + kBottom + kShadowBlur + kShadowY;
    const QRectF r = r0.translated(0, (1 - s) * travel);
    p.save();
    p.setOpacity(qBound<qreal>(0, s, 1));
    CardShadow::paint(p, r, kRadius, QColor::fromRgbF(0, 0, 0, float(kShadowOpacity)), kShadowBlur, {0, kShadowY});
    BoxCard::paintBox(p, r, kRadius);
    const Toast& t = c.toast;
    const QRectF inner = r.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const Ph icon = t.busy ? Ph::clock : t.ok ? Ph::checkCircle : Ph::warningCircle;
    Icon::paint(p, QRectF(inner.left(), inner.top(), kIcon, kIcon), icon, t.busy ? PhWeight::regular : PhWeight::fill,
                t.busy ? T::muted() : t.ok ? T::success() : T::danger());
    const qreal tx = inner.left() + kIcon + kGap;
    const qreal tw = inner.right() - tx;
    // Either text may be another party's words: a few lines of them show,
    // cut with an ellipsis.
    const QFont tf = toastTextFont();
    const qreal tl = QFontMetricsF(tf).height();
    const qreal th = c.lines.text * tl;
    p.setFont(tf);
    p.setPen(T::fg());
    DrawnText::clamped(p, QRectF(tx, inner.top(), tw, th), Qt::AlignLeft, t.text, kTextLines, tl, TextFit::elide);
    if (t.detail) {
        const QFont df = toastDetailFont();
        const qreal dl = QFontMetricsF(df).height();
        p.setFont(df);
        p.setPen(T::muted());
        DrawnText::clamped(p, QRectF(tx, inner.top() + th + kLineGap, tw, c.lines.detail * dl), Qt::AlignLeft,
                           *t.detail, kDetailLines, dl, TextFit::elide);
    }
    p.restore();
}

void ToastLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const Card& c : cards_) paintCard(p, c);
}

}  // namespace tavlen
