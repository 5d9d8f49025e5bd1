/*
 * Arranges and paints the bar above a page, with relayout() as the single place that works out
 * positions. A new page, a sidebar shown or hidden, a resize, a breakpoint change and a layout
 * request from a child each end there; it places the child widgets and leaves mark_ and title_ for
 * paintEvent(), which draws from them. Sizes are chosen by the breakpoint width from width_(),
 * while the right edge comes from the bar's own width(). The help button keeps no open state of
 * its own but reads it from the store.
 */
#include "shell/top_bar.h"

#include <QPainter>
#include <QPainterPath>

#include "design/drawn_text.h"
#include "shell/chrome.h"
#include "design/a11y.h"
#include "design/breakpoints.h"
#include "design/face.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/faint.h"
#include "design/icon_button.h"
#include "design/page_icon.h"
#include "shell/top_up_pill.h"
#include "state/store.h"

namespace tavlen {

namespace {
constexpr qreal kMark = 28;

// The help toggle: icon and word, highlighted while the panel is open.
class HelpButton : public ShellButton {
public:
    // Short of room for the page's title, the button keeps only its icon.
    bool bare = false;
    explicit HelpButton(Store& store, QWidget* parent) : ShellButton(0.97, 0.15, parent), store_(store) {
        setToolTip("Помощь: подключение, ошибки, баланс");
        setAccessibleName("Помощь");
        setAction([this] { store_.setShowHelp(!store_.showHelp()); });
        connect(&store_, &Store::showHelpChanged, this, qOverload<>(&QWidget::update));
    }
    QSize sizeHint() const override { return hintFor(bare); }
    // Measures either form without touching the `bare` field, which lets relayout() compare both
    // before choosing one. The icon alone gives 10 + 16 + 10 = 36 by 32.
    QSize hintFor(bool bare) const {
        if (bare) return {10 + 16 + 10, 32};
        const QFontMetricsF fm(Font::inter(13, QFont::Medium));
        return QSizeF(10 + 16 + 6 + fm.horizontalAdvance("Помощь") + 10, 32).toSize();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        applyPress(p);
        const bool open = store_.showHelp();
        const qreal h = hover();
        const QRectF r(0, (height() - 32) / 2.0, width(), 32);
        const qreal wash = open ? 0.08 : 0.05 * h;
        if (wash > 0) {
            QPainterPath path;
            path.addRoundedRect(r, 8, 8);
            p.fillPath(path, faint(wash));
        }
        const QColor fg = open ? T::fg() : T::fg(0.8 + 0.2 * h);
        Icon::paint(p, QRectF(10, r.center().y() - 8, 16, 16), Ph::question, PhWeight::regular, fg);
        if (bare) return;
        p.setFont(Font::inter(13, QFont::Medium));
        p.setPen(fg);
        // 32 is the 10 + 16 + 6 of hintFor(), so the two must change together.
        DrawnText::line(p, QRectF(32, r.top(), r.width() - 32, r.height()), Qt::AlignVCenter | Qt::AlignLeft, "Помощь");
    }

private:
    Store& store_;
};

// Shared by relayout() and paintEvent(): the width measured for the title holds only if it is
// painted in the same font.
QFont titleFont(qreal width) {
    QFont f = Font::inter(width < 640 ? 17 : 18, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.36);
    return f;
}
}  // namespace

TopBar::TopBar(Store& store, Menus&, QWidget* parent) : QWidget(parent), store_(store) {
    menu_ = new IconButton(
        Ph::list, 44, 26, PhWeight::regular, T::fg, "Меню", [this] { store_.setShowMenu(true); }, this);
    pill_ = new TopUpPill(store_, this);
    help_ = new HelpButton(store_, this);
    face_ = new TavlenFace(16, FaceState::still, this);
    // Painted here, read there; a change of page is told as a new title.
    heading_ = new QWidget(this);
    heading_->setAttribute(Qt::WA_TransparentForMouseEvents);
    A11y::mark(heading_, QAccessible::Heading, Pages::title(store_.page()));
    connect(&store_, &Store::pageChanged, this, [this] {
        relayout();
        const QString title = Pages::title(store_.page());
        if (heading_->accessibleName() == title) return;
        heading_->setAccessibleName(title);
        A11y::announce(heading_);
    });
    relayout();
}

void TopBar::setSidebarHidden(bool hidden) {
    if (hidden == sidebarHidden_) return;
    sidebarHidden_ = hidden;
    relayout();
}

qreal TopBar::width_() const {
    return Breakpoints::of(this).width;
}

// setTight() inside relayout() makes the pill ask for a new layout, which comes back here as a
// LayoutRequest. The second pass ends it, because setTight() returns early on an unchanged value.
bool TopBar::event(QEvent* e) {
    // The pill asks for another width as the balance changes.
    if (e->type() == Breakpoints::changeEvent() || e->type() == QEvent::LayoutRequest) relayout();
    return QWidget::event(e);
}

void TopBar::resizeEvent(QResizeEvent*) {
    relayout();
}

void TopBar::relayout() {
    const qreal w = width_();
    const bool narrow = w < 768;
    const qreal spacing = w < 640 ? 8 : 12;
    const qreal pad = narrow ? 12 : 24;
    qreal x = pad + (sidebarHidden_ ? Chrome::lights : 0);
    const qreal cy = kHeight / 2.0;

    menu_->setVisible(narrow);
    face_->setVisible(!narrow && store_.page() == Page::code);
    help_->setVisible(!narrow);
    if (narrow) {
        // In a window 600 wide with the sidebar shown, x goes from 12 to 8, the 44 high button
        // sits at y = 28 - 22 = 6 and the title starts at 8 + 44 + 8 = 60.
        x -= 4;
        menu_->move(int(x), int(cy - 22));
        x += 44 + spacing;
        // A null mark_ is what tells paintEvent() to leave out the tile.
        mark_ = {};
    } else {
        mark_ = QRectF(x, cy - kMark / 2, kMark, kMark);
        face_->setGeometry(QRectF(mark_.center().x() - 8, mark_.center().y() - 8, 16, 16).toRect());
        x += kMark + spacing;
    }

    qreal right = width() - pad;
    // The page's title is shown whole: short of room for it, the pill's
    // top-up button gives up its word first, then the help button its own.
    auto* help = static_cast<HelpButton*>(help_);
    const qreal need = QFontMetricsF(titleFont(w)).horizontalAdvance(Pages::title(store_.page()));
    // Space left for the title with the two buttons in the given forms. It subtracts the same gaps
    // of 4 as the placing below, so a new gap has to go into both.
    auto room = [&](bool tight, bool bare) {
        const qreal helpWidth = narrow ? 0 : help->hintFor(bare).width() + 4;
        return right - helpWidth - pill_->hintFor(tight).width() - 4 - x;
    };
    // A title needing 180 with 150 left makes the pill tight; if that brings the room to 190, the
    // help button keeps its word, and at 170 it loses it.
    const bool tight = room(false, false) < need;
    help->bare = !narrow && room(true, false) < need;
    pill_->setTight(tight);
    // Both forms have to be set before the sizeHint() calls from here on, which read them.
    if (!narrow) {
        const QSize hs = help_->sizeHint();
        help_->setGeometry(QRectF(right - hs.width(), cy - hs.height() / 2.0, hs.width(), hs.height()).toRect());
        right -= hs.width() + 4;
    }
    const QSize ps = pill_->sizeHint();
    pill_->setGeometry(QRectF(right - ps.width(), 0, ps.width(), kHeight).toRect());
    right -= ps.width() + 4;
    title_ = QRectF(x, 0, std::max<qreal>(0, right - x), kHeight);
    if (heading_) heading_->setGeometry(title_.toAlignedRect());
    update();
}

void TopBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The desktop draws no translucent material under a widget, so the bar
    // is the window tone at 0.82 over the card tone.
    p.fillRect(rect(), T::card());
    p.fillRect(rect(), T::bg(0.82));
    p.fillRect(QRectF(0, height() - 1, width(), 1), T::line());

    if (!mark_.isNull()) {
        QPainterPath path;
        path.addRoundedRect(mark_.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(path, faint(0.06));
        p.setPen(QPen(T::line(), 1));
        p.drawPath(path);
        // On the code page face_ sits on the tile in place of an icon.
        if (store_.page() != Page::code)
            Icon::paint(p, QRectF(mark_.center().x() - 8, mark_.center().y() - 8, 16, 16), pageIcon(store_.page()),
                        PhWeight::duotone, T::fg());
    }
    p.setFont(titleFont(width_()));
    p.setPen(T::fg());
    DrawnText::line(p, title_, Qt::AlignVCenter | Qt::AlignLeft, Pages::title(store_.page()));
}

}  // namespace tavlen
