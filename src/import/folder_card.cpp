/*
 * Shows where one agent keeps its sessions and hands that folder's path to a callback when the
 * copy button is pressed. The two text lines are painted by the card itself, while the button is a
 * child widget placed again on each resize. The height is fixed once, in the constructor, from the
 * font metrics.
 */
#include "import/folder_card.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "design/a11y.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/t.h"
#include "service/translation.h"
#include "design/icon_button.h"

namespace tavlen {

FolderCard::FolderCard(QString agent, QString folder, QString pattern, std::function<void(QString)> copy,
                       QWidget* parent)
    : QWidget(parent), agent_(std::move(agent)), folder_(std::move(folder)), pattern_(std::move(pattern)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Painted, so named: the agent, then where its sessions lie.
    setAccessibleName(agent_);
    setAccessibleDescription(folder_ + QLatin1Char('/') + pattern_);
    // The button's action holds its own copy of the path. It is the folder alone, without the
    // pattern painted after it, and a leading ~ is passed on as it stands.
    const QString path = folder_;
    copy_ = new IconButton(
        Ph::copy, kButton, kGlyph, PhWeight::regular, T::muted, L("Copy the folder path"),
        [copy = std::move(copy), path] { copy(path); }, this);
    // One such button per agent: each names the agent whose folder it copies.
    copy_->setAccessibleName(A11y::inRow(L("Copy the folder path"), agent_));
    setFixedHeight(sizeHint().height());
}

QSize FolderCard::sizeHint() const {
    // The 1 is the gap between the two lines; paintEvent repeats this sum to centre them.
    const qreal text = QFontMetricsF(Font::inter(kNameSize, QFont::Medium)).height() + 1 +
                       QFontMetricsF(Font::mono(kPathSize)).height();
    // The taller of text and button sets the height: text of 32 gives 16 + 32 = 48, and text lower
    // than 28 would leave 44.
    return QSize(400, int(std::ceil(2 * kPadY + std::max(text, kButton))));
}

QSize FolderCard::minimumSizeHint() const {
    return QSize(int(2 * kPadX + kButton + 60), sizeHint().height());
}

void FolderCard::resizeEvent(QResizeEvent*) {
    // In a card of 400 by 48 the button stands at 360, 10.
    copy_->setGeometry(int(width() - kPadX - kButton), int((height() - kButton) / 2), int(kButton), int(kButton));
}

void FolderCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.setPen(QPen(T::line(), 1));
    p.drawPath(outline);

    const QFont name = Font::inter(kNameSize, QFont::Medium);
    const QFont mono = Font::mono(kPathSize);
    const qreal nameH = QFontMetricsF(name).height();
    const qreal monoH = QFontMetricsF(mono).height();
    // At a width of 400 the text gets 400 - 24 - 8 - 28 = 340, so it ends at 352, one spacing
    // before the button. A card too narrow for any text gets 0, not a negative width.
    const qreal w = std::max<qreal>(0, width() - 2 * kPadX - kSpacing - kButton);
    const qreal top = (height() - (nameH + 1 + monoH)) / 2;
    p.setFont(name);
    p.setPen(T::fg());
    DrawnText::line(p, QRectF(kPadX, top, w, nameH), Qt::AlignLeft | Qt::AlignVCenter, agent_);
    p.setFont(mono);
    p.setPen(T::muted());
    DrawnText::line(p, QRectF(kPadX, top + nameH + 1, w, monoH), Qt::AlignLeft | Qt::AlignVCenter,
                    folder_ + QLatin1Char('/') + pattern_, TextFit::elide);
}

}  // namespace tavlen
