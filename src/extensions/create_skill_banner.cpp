/*
 * Lays out and paints the banner card by hand, without a QLayout. A single routine, place(), works
 * out the height for a given width and, when asked to apply, also moves the children and records
 * where the tile goes. The size hints and the resize and breakpoint handlers go through it, so
 * measured and actual layouts agree. Painting reads the recorded tile position, so a placement has
 * to come before it. Whether the button sits beside or under the text depends on the window's
 * width, not on the card's own.
 */
#include "extensions/create_skill_banner.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "design/breakpoints.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/shell_button.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/translation.h"

namespace tavlen {

namespace {

// The brand-red capsule with a plus and "Create skill".
class BannerCreateButton : public ShellButton {
public:
    static constexpr qreal kH = 36, kPadX = 16, kIconSide = 16, kIconGap = 6, kFontSize = 13;

    BannerCreateButton(std::function<void()> action, QWidget* parent)
        : ShellButton(0.97, 0.15, parent), title_(L("Create skill")) {
        setAction(std::move(action));
        setAccessibleName(title_);
        // The size is fixed once from the measured title, so title_ has to be set before this
        // call; inside the constructor the virtual call resolves to this class's own sizeHint.
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(Font::inter(kFontSize, QFont::Medium));
        // Rounded up so a fractional text width is not cut: a title 75.3 wide gives 32 + 16 + 6 +
        // 75.3 = 129.3, so 130.
        return QSize(int(std::ceil(2 * kPadX + kIconSide + kIconGap + fm.horizontalAdvance(title_))), int(kH));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Applied before the first drawing call so that capsule, icon and text are all drawn under
        // it.
        applyPress(p);
        const QRectF r(rect());
        QPainterPath cap;
        // A radius of half the height, 18 at 36 high, turns the ends into half circles.
        cap.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(cap, T::brand(1 - 0.1 * hover()));
        Icon::paint(p, QRectF(kPadX, (height() - kIconSide) / 2, kIconSide, kIconSide), Ph::plus, PhWeight::regular,
                    Qt::white);
        p.setPen(Qt::white);
        p.setFont(Font::inter(kFontSize, QFont::Medium));
        DrawnText::line(p, QRectF(kPadX + kIconSide + kIconGap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                        title_);
    }

private:
    QString title_;
};

}  // namespace

CreateSkillBanner::CreateSkillBanner(std::function<void()> create, QWidget* parent) : QWidget(parent) {
    title_ = new TextBlock(L("Create your own skill"), Font::inter(kTitle, QFont::DemiBold), T::fg, this);
    // The font is a value, so the spacing is changed on a copy that must be handed back to the
    // block to take effect.
    QFont tf = title_->textFont();
    tf.setLetterSpacing(QFont::AbsoluteSpacing, -0.16);
    title_->setTextFont(tf);
    // clang-format off
    desc_ = new TextBlock(L("Teach Tavlen AI your way of working: your style, your project's rules, a checklist. Write it in plain words or paste a SKILL.md."), Font::inter(kDesc), T::muted, this);
    // clang-format on
    button_ = new BannerCreateButton(std::move(create), this);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

bool CreateSkillBanner::stacked() const {
    return Breakpoints::of(this).width < Breakpoints::narrow;
}

// With apply false this just measures; with apply true it also sets the children's geometry and
// tileY_, which is mutable because the method is const. The height returned includes the strip of
// kBelow under the card.
qreal CreateSkillBanner::place(qreal w, bool apply) const {
    const bool stack = stacked();
    const qreal pad = stack ? kPadNarrow : kPad;
    const QSize bs = button_->sizeHint();
    const qreal inner = w - 2 * pad;
    // With a button 130 wide, w = 800 unstacked gives 760 - 48 - 16 - 130 - 16 = 550, and w = 360
    // stacked gives 328 - 48 - 16 = 264. The floor of 1 keeps the width positive when the card is
    // narrower than its fixed parts.
    const qreal textW = qMax<qreal>(1, stack ? inner - kTile - kGap : inner - kTile - kGap - bs.width() - kGap);
    const qreal th = title_->heightForWidth(int(textW));
    const qreal dh = desc_->heightForWidth(int(textW));
    const qreal textH = th + kLineGap + dh;
    const qreal idH = qMax(kTile, textH);
    qreal h;
    if (stack)
        h = idH + kGap + bs.height();
    else
        h = qMax<qreal>(idH, bs.height());
    if (apply) {
        // Beside a taller button the tile and text are centred as one block; stacked, that block
        // starts at the padding and the button follows below it.
        const qreal idTop = stack ? pad : pad + (h - idH) / 2;
        const qreal textTop = idTop + (idH - textH) / 2;
        // The shorter of tile and text is centred on the other: with text 60 high the tile of 48
        // starts 6 lower.
        tileY_ = idTop + (idH - kTile) / 2;
        title_->setGeometry(int(pad + kTile + kGap), int(textTop), int(textW), int(std::ceil(th)));
        desc_->setGeometry(int(pad + kTile + kGap), int(textTop + th + kLineGap), int(textW), int(std::ceil(dh)));
        if (stack)
            button_->setGeometry(int(pad), int(pad + idH + kGap), bs.width(), bs.height());
        else
            button_->setGeometry(int(w - pad - bs.width()), int(pad + (h - bs.height()) / 2), bs.width(), bs.height());
    }
    return 2 * pad + h + kBelow;
}

int CreateSkillBanner::heightForWidth(int w) const {
    return int(std::ceil(place(w, false)));
}

QSize CreateSkillBanner::sizeHint() const {
    return QSize(800, heightForWidth(800));
}

QSize CreateSkillBanner::minimumSizeHint() const {
    // Before the widget has a width, 800 stands in for it, as in sizeHint.
    return QSize(0, width() > 0 ? heightForWidth(width()) : heightForWidth(800));
}

void CreateSkillBanner::resizeEvent(QResizeEvent*) {
    place(width(), true);
    const int h = heightForWidth(width());
    // Wrapping makes the needed height depend on the width, so the minimum follows each resize and
    // keeps a parent layout from squeezing the card below its content.
    if (minimumHeight() != h) setMinimumHeight(h);
}

bool CreateSkillBanner::event(QEvent* e) {
    // The window can cross a breakpoint while this widget keeps its width, and then no resize
    // event comes to move the children.
    if (e->type() == Breakpoints::changeEvent()) {
        place(width(), true);
        updateGeometry();
        update();
    }
    return QWidget::event(e);
}

void CreateSkillBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool stack = stacked();
    const qreal pad = stack ? kPadNarrow : kPad;
    // The half-pixel inset centres the 1-pixel pen on whole pixels, which keeps the border crisp;
    // the bottom kBelow stays unpainted as spacing.
    const QRectF card = QRectF(0, 0, width(), height() - kBelow).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    p.fillPath(shape, T::bg());
    p.setPen(QPen(T::line(), 1));
    p.drawPath(shape);
    const QRectF tile(pad, tileY_, kTile, kTile);
    QPainterPath t;
    t.addRoundedRect(tile, kTileRadius, kTileRadius);
    p.fillPath(t, T::brand());
    const qreal g = kTileGlyph;
    Icon::paint(p, QRectF(tile.center().x() - g / 2, tile.center().y() - g / 2, g, g), Ph::sparkle, PhWeight::fill,
                Qt::white);
}

}  // namespace tavlen
