/*
 * Paints an icon, the page's title and a muted line as one centred block, straight in the paint
 * event without child widgets, so the constructor has to give a reader the same title and sentence
 * by hand.
 */
#include "design/placeholder_page.h"

#include <QPainter>

#include "design/fonts.h"
#include "design/drawn_text.h"
#include "design/icon.h"
#include "design/a11y.h"
#include "design/t.h"
#include "service/translation.h"
#include "design/page_icon.h"

namespace tavlen {

PlaceholderPage::PlaceholderPage(Page page, QWidget* parent) : QWidget(parent), page_(page) {
    // The page's title is its heading.
    A11y::mark(this, QAccessible::Heading, Pages::title(page_));
    setAccessibleDescription(L("This section is not available yet"));
}

void PlaceholderPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // Everything hangs off this middle line: the icon runs from cy - 56 to cy - 24, the title from
    // cy - 14 to cy + 14, the sentence from cy + 18 to cy + 42.
    const qreal cy = r.height() / 2;
    Icon::paint(p, QRectF(r.center().x() - 16, cy - 56, 32, 32), pageIcon(page_), PhWeight::duotone, T::muted());
    p.setPen(T::fg());
    p.setFont(Font::inter(18, QFont::DemiBold));
    DrawnText::line(p, QRectF(0, cy - 14, r.width(), 28), Qt::AlignCenter, Pages::title(page_));
    p.setPen(T::muted());
    p.setFont(Font::inter(13.5));
    DrawnText::line(p, QRectF(24, cy + 18, r.width() - 48, 24), Qt::AlignCenter,
                    L("This section is not available yet"));
}

}  // namespace tavlen
