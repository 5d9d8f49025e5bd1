/*
 * Measures, paints and picks the rows of a menu, and draws its captions and separators. A row's
 * sizeHint() and paintEvent() walk the same pieces (lead or icon, texts, trailing note, check
 * mark, chevron) with the same fonts and constants, so a piece changed in one must change in the
 * other or the texts are cut too early. A release over the row and the button's action both end in
 * pick(), which closes the menu before it runs the row's action.
 */
#include "design/menu_row.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"
#include "design/menu_card.h"
#include "design/menus.h"
#include "design/breakpoints.h"

namespace tavlen {

namespace {
constexpr qreal kIcon = 16;
constexpr qreal kMark = 14;
constexpr qreal kSpacing = 8;
constexpr qreal kPadX = 10;
constexpr qreal kPadYNarrow = 10;
constexpr qreal kPadYWide = 6;
constexpr qreal kLineGap = 1;
// The least room between the texts and whatever stands at their right; sizeHint() adds it whole,
// paintEvent() takes it off in two parts.
constexpr qreal kMinFlex = 12;
// Equals the card's radius less its padding (16 - 6), so a row in the card's corner has an arc
// concentric with the card's.
constexpr qreal kRadius = 10;
constexpr qreal kTrailingSize = 11.5;
constexpr qreal kFocusWidth = 1.5, kFocusOpacity = 0.5;

struct RowFonts {
    QFont title, subtitle, trailing;
};

// `mono` concerns the second line and `monoTitle` the title. The trailing note has one size in
// both layouts.
RowFonts fontsFor(bool narrow, const MenuRow::Options& o) {
    const qreal title = narrow ? 15 : 13;
    return {o.monoTitle ? Font::mono(title) : Font::inter(title),
            o.mono ? Font::mono(narrow ? 12 : 11) : Font::inter(narrow ? 13 : 11.5), Font::inter(kTrailingSize)};
}
}  // namespace

MenuRow::MenuRow(Menus& menus, const QString& title, Options options, std::function<void()> action, QWidget* parent)
    : ShellButton(1, 0, parent), menus_(menus), title_(title), o_(std::move(options)), action_(std::move(action)) {
    setAttribute(Qt::WA_Hover);
    setAccessibleRole(QAccessible::MenuItem);
    setAccessibleName(title_);
    // The second line and the trailing note are painted, not child widgets, so a reader can learn
    // of them only through this description.
    QStringList notes;
    if (o_.subtitle) notes << *o_.subtitle;
    if (o_.trailing) notes << *o_.trailing;
    setAccessibleDescription(notes.join(QStringLiteral(", ")));
    if (o_.checked) setAccessibleChecked(true);
    setAction([this] { pick(); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// A lead takes the place of the icon and gets a square box of this width, so a large one can raise
// the row's height as well as its width.
void MenuRow::setLead(Lead lead, qreal width) {
    lead_ = std::move(lead);
    leadWidth_ = width;
    updateGeometry();
    update();
}

// Looked up at each call instead of stored, so measuring and painting follow the current
// breakpoint.
bool MenuRow::narrow() const {
    return Breakpoints::of(this).width < Breakpoints::medium;
}

qreal MenuRow::leadWidth() const {
    if (lead_) return leadWidth_;
    return o_.icon ? kIcon : 0;
}

QSize MenuRow::sizeHint() const {
    const bool n = narrow();
    const RowFonts f = fontsFor(n, o_);
    const QFontMetricsF tm(f.title), sm(f.subtitle), rm(f.trailing);
    qreal h = tm.height();
    qreal textW = tm.horizontalAdvance(title_);
    if (o_.subtitle) {
        h += kLineGap + sm.height();
        textW = std::max(textW, sm.horizontalAdvance(*o_.subtitle));
    }
    // With an icon, a check mark and a title 100 wide: 20 + 100 + 12, then 16 + 8 for the icon and
    // 14 + 8 for the mark, 178 in all.
    qreal w = kPadX * 2 + textW + kMinFlex;
    if (const qreal lw = leadWidth(); lw > 0) {
        w += lw + kSpacing;
        h = std::max(h, lw);
    }
    if (o_.trailing) w += rm.horizontalAdvance(*o_.trailing) + kSpacing;
    if (o_.checked) w += kMark + kSpacing;
    if (o_.chevron) w += kMark + kSpacing;
    const qreal padY = n ? kPadYNarrow : kPadYWide;
    // toSize() rounds to the nearest whole number, so the extra point makes up for a fraction
    // rounded away.
    return QSizeF(w, h + 2 * padY).toSize() + QSize(1, 1);
}

// A width of 0 lets a layout squeeze the row below its text, which is then elided; the height
// never gives way.
QSize MenuRow::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void MenuRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QColor wash;
    // Hover and focus come before selection, so a destructive row that is selected changes from
    // the accent to the danger tint under the pointer.
    if (hovered() || hasFocus())
        wash = o_.destructive ? T::danger(0.1) : T::accent();
    else if (o_.selected)
        wash = T::accent();
    // A plain row leaves `wash` default-constructed, which is an invalid colour, and nothing is
    // filled.
    if (wash.isValid()) {
        QPainterPath path;
        path.addRoundedRect(r, kRadius, kRadius);
        p.fillPath(path, wash);
    }
    // Only the keys move the focus onto a row (a row draws no ring of the
    // button base): the row they stand on is outlined, so it never looks
    // like the selected row.
    if (hasFocus()) {
        p.setPen(QPen(T::fg(kFocusOpacity), kFocusWidth));
        p.setBrush(Qt::NoBrush);
        // The pen straddles its path, so the outline moves in by half its width (0.75) to stay
        // whole inside the widget; the radius shrinks by as much to keep the outer edge on the
        // wash's corner.
        const qreal in = kFocusWidth / 2;
        p.drawRoundedRect(r.adjusted(in, in, -in, -in), kRadius - in, kRadius - in);
    }

    const bool n = narrow();
    const RowFonts f = fontsFor(n, o_);
    qreal x = kPadX;
    qreal right = r.width() - kPadX;
    const qreal cy = r.height() / 2;

    if (lead_) {
        // The painter is lent without save and restore: a clip, transform or opacity the lead
        // leaves behind would affect the rest of the row.
        lead_(p, QRectF(x, cy - leadWidth_ / 2, leadWidth_, leadWidth_));
        x += leadWidth_ + kSpacing;
    } else if (o_.icon) {
        Icon::paint(p, QRectF(x, cy - kIcon / 2, kIcon, kIcon), *o_.icon, o_.weight,
                    o_.destructive ? T::danger() : T::muted());
        x += kIcon + kSpacing;
    }

    // Trailing marks keep their place; the texts give way.
    if (o_.chevron) {
        // The right-hand pieces are placed from the edge inwards, each moving `right` past itself
        // and one gap. The order of these blocks is therefore the order on screen, read from right
        // to left.
        Icon::paint(p, QRectF(right - kMark, cy - kMark / 2, kMark, kMark), Ph::caretRight, PhWeight::regular,
                    T::muted());
        right -= kMark + kSpacing;
    }
    if (o_.checked) {
        Icon::paint(p, QRectF(right - kMark, cy - kMark / 2, kMark, kMark), Ph::check, PhWeight::regular, T::fg());
        right -= kMark + kSpacing;
    }
    if (o_.trailing) {
        const QFontMetricsF rm(f.trailing);
        const qreal tw = rm.horizontalAdvance(*o_.trailing);
        p.setFont(f.trailing);
        p.setPen(T::muted());
        DrawnText::line(p, QRectF(right - tw, 0, tw, r.height()), Qt::AlignLeft, *o_.trailing);
        right -= tw + kSpacing;
    }
    // The last mark has already left one kSpacing, so only the rest of kMinFlex comes off. In a
    // row 200 wide with a check mark, the mark starts at 176, `right` goes to 168 and then 164: 12
    // points free.
    right -= kMinFlex - kSpacing;

    const QFontMetricsF tm(f.title), sm(f.subtitle);
    // Marks wider than the row would make this negative; the texts then get no width.
    const qreal textW = std::max<qreal>(0, right - x);
    qreal h = tm.height() + (o_.subtitle ? kLineGap + sm.height() : 0);
    qreal y = cy - h / 2;
    // A row's title and second line stay on one line and are cut.
    p.setFont(f.title);
    p.setPen(o_.destructive ? T::danger() : T::fg());
    DrawnText::line(p, QRectF(x, y, textW, tm.height()), Qt::AlignLeft, title_, TextFit::elide);
    if (o_.subtitle) {
        y += tm.height() + kLineGap;
        p.setFont(f.subtitle);
        p.setPen(T::muted());
        DrawnText::line(p, QRectF(x, y, textW, sm.height()), Qt::AlignLeft, *o_.subtitle, TextFit::elide);
    }
}

void MenuRow::mouseReleaseEvent(QMouseEvent* e) {
    // A release over the row picks it even when the press began elsewhere
    // (a drag from the menu's button onto the row).
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        // The base handler is bypassed for this release, so the pressed state is cleared here and
        // the pick happens directly.
        setDown(false);
        pick();
        return;
    }
    ShellButton::mouseReleaseEvent(e);
}

void MenuRow::pick() {
    // The menu goes first, so an action that opens a sheet, a dialog or
    // another menu does so over a closed one.
    auto action = action_;
    // From here on only the local copy of the action is used, since closing gives up the card this
    // row belongs to.
    menus_.close();
    if (action) action();
}

MenuLabel::MenuLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize MenuLabel::sizeHint() const {
    const QFontMetricsF fm(Font::inter(10, QFont::Medium));
    // The 20 is 10 on either side, the 12 is 8 above the text and 4 below; paintEvent() uses the
    // same insets.
    return QSizeF(fm.horizontalAdvance(text_) + 20, fm.height() + 12).toSize();
}

void MenuLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(Font::inter(10, QFont::Medium));
    p.setPen(T::muted());
    const QFontMetricsF fm(p.font());
    DrawnText::line(p, QRectF(10, 8, width() - 20, fm.height()), Qt::AlignLeft, text_);
}

MenuSeparator::MenuSeparator(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MenuSeparator::paintEvent(QPaintEvent*) {
    // The line runs through the card's inner padding to both edges, which
    // this widget cannot reach; the card draws it (MenuCard::paintEvent).
    // Outside a card it is drawn here.
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<const MenuCard*>(w)) return;
    QPainter p(this);
    // MenuCard::paintEvent maps the same offset of 6 to find its line, so the two must change
    // together.
    p.fillRect(QRectF(0, 6, width(), 1), T::line());
}

}  // namespace tavlen
