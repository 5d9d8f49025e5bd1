/*
 * Lays out a mark beside a column of title and explanation, all of it in the constructor. The text
 * blocks hold the strings, and the getters read them back from there.
 */
#include "settings/check_row.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/a11y.h"
#include "design/check_mark.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/text_block.h"
#include "design/height_follower.h"

namespace tavlen {

CheckRow::CheckRow(bool ok, const QString& title, const QString& text, QWidget* parent) : QWidget(parent), ok_(ok) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, int(kPadY), 0, int(kPadY));
    row->setSpacing(int(kGap));
    auto* markBox = new QWidget(this);
    auto* mb = new QVBoxLayout(markBox);
    // The mark starts 2 pixels below the top of the row's content, and the stretch under it keeps
    // it there however tall the texts grow.
    mb->setContentsMargins(0, int(kMarkDrop), 0, 0);
    mark_ = new CheckMark(ok, !ok, markBox);
    // Fixed at its own hint, so the layout can neither stretch nor squeeze the mark.
    mark_->setFixedSize(mark_->sizeHint());
    mb->addWidget(mark_);
    mb->addStretch(1);
    row->addWidget(markBox, 0, Qt::AlignTop);
    auto* col = new QWidget(this);
    auto* cl = new QVBoxLayout(col);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(int(kLineGap));
    title_ = new TextBlock(title, Font::inter(kTitleFont, QFont::Medium), T::fg, col);
    text_ = new TextBlock(text, Font::inter(kTextFont), T::muted, col);
    text_->setLineSpacing(kTextLineGap);
    HeightFollower::follow(title_);
    HeightFollower::follow(text_);
    cl->addWidget(title_);
    cl->addWidget(text_);
    // The column has the only stretch factor, so it takes the width left by the mark and the gap,
    // and the explanation wraps within it.
    row->addWidget(col, 1, Qt::AlignTop);
    // The row is followed as well as its two texts, since its own height depends on how they wrap.
    HeightFollower::follow(this);
}

QString CheckRow::title() const {
    return title_->text();
}

QString CheckRow::text() const {
    return text_->text();
}

}  // namespace tavlen
