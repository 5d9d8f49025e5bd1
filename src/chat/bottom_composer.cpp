/*
 * Stacks an error banner, the composer and a one-line notice in a centred column, and keeps a fade
 * band just above the block. heightForWidth adds up the stack's height and place lays the children
 * out with the same gaps, so a change to one has to be made in the other. A banner that shows or
 * hides, a composer that asks for layout and a breakpoint change go through relayout, which
 * announces the new height before placing; plain moves and resizes only place.
 */
#include "chat/bottom_composer.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "chat/composer.h"
#include "design/a11y.h"
#include "design/composer_paint.h"
#include "chat/error_banner.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/theme.h"
#include "state/store.h"

namespace tavlen {

namespace {

// The band over the lowest part of the transcript that fades it into the
// dock; it takes no pointer events.
class TopFade : public QWidget {
public:
    explicit TopFade(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(QPointF(0, 0), QPointF(0, height()));
        g.setColorAt(0, T::bg(0));
        g.setColorAt(1, T::bg());
        p.fillRect(rect(), g);
    }
};

// The notice under the composer; a child of its own so it draws over the
// composer's shadow.
class NoticeLine : public QWidget {
public:
    explicit NoticeLine(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        A11y::mark(this, QAccessible::StaticText, BottomComposer::notice());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(Font::inter(BottomComposer::kNoticeText));
        p.setPen(T::muted());
        DrawnText::line(p, rect(), Qt::AlignHCenter | Qt::AlignVCenter, BottomComposer::notice());
    }
};

}  // namespace

const QString& BottomComposer::notice() {
    static const QString text = QStringLiteral("ИИ может ошибаться. Проверяйте каждое изменение перед коммитом.");
    return text;
}

BottomComposer::BottomComposer(Store& store, Menus& menus, QWidget* parent) : QWidget(parent), store_(store) {
    banner_ = new ErrorBanner(store_, this);
    composer_ = new Composer(store_, menus, false, this);
    composer_->lower();
    notice_ = new NoticeLine(this);
    banner_->installEventFilter(this);
    composer_->installEventFilter(this);
    if (parent) fade_ = new TopFade(parent);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    connect(&store_, &Store::errorChanged, this, &BottomComposer::relayout);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

BottomComposer::~BottomComposer() {
    // The fade is a child of the parent, not of this block, so it would outlive it. The QPointer
    // is null if the parent has already deleted it, or if there was no parent, and the delete then
    // does nothing.
    delete fade_;
}

bool BottomComposer::showsNotice() const {
    return !ComposerPaint::narrow(this);
}

qreal BottomComposer::inset() const {
    return ComposerPaint::belowMedium(this) ? kNarrowInset : kWideInset;
}

QRectF BottomComposer::stackRect() const {
    // With the wide inset, a block 1000 wide gives min(768, 952) = 768, centred at x = 116; one
    // 600 wide gives 552 at x = 24. The outer max keeps a very small block from a negative width.
    const qreal w = std::max<qreal>(0, std::min(kMaxWidth, width() - 2 * inset()));
    return QRectF((width() - w) / 2, 0, w, height() - kBottom);
}

int BottomComposer::heightForWidth(int width) const {
    const qreal w = std::max<qreal>(0, std::min(kMaxWidth, width - 2 * inset()));
    qreal y = 0;
    // isHidden tells whether the banner itself was hidden, so the height is right even before the
    // window is shown.
    if (!banner_->isHidden()) y += banner_->heightForWidth(int(w)) + kGap;
    y += composer_->frameHeight();
    if (showsNotice()) y += kGap + QFontMetricsF(Font::inter(kNoticeText)).height() + kNoticeBottom;
    return int(std::ceil(y + kBottom));
}

QSize BottomComposer::sizeHint() const {
    const int w = std::max(width(), 320);
    return QSize(w, heightForWidth(w));
}

void BottomComposer::relayout() {
    // The parent hears that the height may have changed; place then arranges the children in the
    // present height, since a new geometry may come later or not at all.
    updateGeometry();
    place();
}

void BottomComposer::place() {
    const QRectF s = stackRect();
    qreal y = 0;
    if (!banner_->isHidden()) {
        const int h = banner_->heightForWidth(int(s.width()));
        banner_->setGeometry(int(s.left()), 0, int(s.width()), h);
        y += h + kGap;
    }
    const QRect frame(int(s.left()), int(y), int(s.width()), composer_->frameHeight());
    // The stack counts only the composer's frame; its widget is larger by the outset and reaches
    // past the frame into the gaps.
    composer_->setGeometry(frame.marginsAdded(Composer::outset()));
    notice_->setVisible(showsNotice());
    if (showsNotice()) {
        const qreal h = QFontMetricsF(Font::inter(kNoticeText)).height();
        // Measured up from the bottom edge: in a block 120 high with a 15 high line, the notice
        // spans 95 to 110.
        notice_->setGeometry(QRectF(s.left(), height() - kBottom - kNoticeBottom - h, s.width(), h).toAlignedRect());
        notice_->raise();
    }
    if (fade_) {
        // In the parent's coordinates, hence the block's own x and y, and why a move has to place
        // again.
        fade_->setGeometry(x(), this->y() - int(kFade), width(), int(kFade));
        fade_->raise();
    }
    update();
}

void BottomComposer::resizeEvent(QResizeEvent*) {
    place();
}

void BottomComposer::moveEvent(QMoveEvent*) {
    place();
}

bool BottomComposer::event(QEvent* e) {
    if (e->type() == Breakpoints::changeEvent()) relayout();
    return QWidget::event(e);
}

bool BottomComposer::eventFilter(QObject* o, QEvent* e) {
    if ((o == composer_ && e->type() == QEvent::LayoutRequest) ||
        (o == banner_ && (e->type() == QEvent::Show || e->type() == QEvent::Hide)))
        relayout();
    return QWidget::eventFilter(o, e);
}

void BottomComposer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), T::bg());
}

}  // namespace tavlen
