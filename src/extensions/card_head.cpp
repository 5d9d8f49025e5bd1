#include "extensions/card_head.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QTextLayout>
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
    text->addStretch(1);
    row->addLayout(text, 1);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignTop);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void CardHead::setDescTwoLines() {
    twoLines_ = true;
    fullDesc_ = desc_->text();
}

QString CardHead::clipLines(const QString& text, const QFont& font, qreal width, int lines) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    int n = 0, lastStart = 0, end = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(qMax<qreal>(1, width));
        lastStart = line.textStart();
        end = line.textStart() + line.textLength();
        if (++n == lines) break;
    }
    layout.endLayout();
    if (end >= text.size()) return text;
    const QFontMetricsF fm(font);
    return text.left(lastStart) + fm.elidedText(text.mid(lastStart), Qt::ElideRight, width);
}

void CardHead::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (twoLines_ && desc_->width() > 0) {
        const QString cut = clipLines(fullDesc_, desc_->textFont(), desc_->width(), 2);
        if (cut != desc_->text()) desc_->setText(cut);
    }
}

void CardHead::setDescMono() {
    desc_->setTextFont(Font::mono(12));
    // An address longer than the card is cut.
    desc_->setSingleLine(true, TextFit::elide);
}

}  // namespace tavlen
