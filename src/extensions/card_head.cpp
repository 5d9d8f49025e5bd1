/*
 * Lays out the head of a card as one row in which the text column alone stretches, and lets the
 * caller limit the description afterwards. Both setters work on the description block and leave
 * the row as built.
 */
#include "extensions/card_head.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/fonts.h"
#include "design/t.h"
#include "design/text_block.h"
#include "extensions/ext_tile.h"

namespace tavlen {

CardHead::CardHead(ExtTile* tile, const QString& name, const QString& desc, QWidget* trailing, QWidget* parent)
    : QWidget(parent), tile_(tile) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(kGap));
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(int(kLineGap));
    text->setContentsMargins(0, 0, 0, 0);
    name_ = new TextBlock(name, Font::inter(kName, QFont::DemiBold), T::fg);
    desc_ = new TextBlock(desc, Font::inter(kDesc), T::muted);
    text->addWidget(name_);
    text->addWidget(desc_);
    // Takes up the spare height when the tile or the trailing control is taller, so the text stays
    // at the top.
    text->addStretch(1);
    row->addLayout(text, 1);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignTop);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Lets the card's layout ask for the height that the wrapped text needs at a given width.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void CardHead::setDescTwoLines() {
    desc_->setMaxLines(2, TextFit::elide);
}

void CardHead::setDescMono() {
    desc_->setTextFont(Font::mono(12));
    // An address longer than the card is cut.
    desc_->setSingleLine(true, TextFit::elide);
}

}  // namespace tavlen
