#include "design/fact.h"

#include "design/fonts.h"
#include "design/text_block.h"

namespace tavlen {

Fact::Fact(const QString& label, const QString& value, bool mono, QWidget* parent) : Cell(parent) {
    label_ = new TextBlock(label, Font::inter(kLabelFont, QFont::Medium), T::muted, this);
    label_->setSingleLine(true);
    value_ = new TextBlock(value, mono ? Font::mono(kValueFont) : Font::inter(kValueFont), T::fg, this);
    // A value too long for its cell ends in an ellipsis.
    value_->setSingleLine(true, TextFit::elide);
    // Preferred, not ignored: beside a stretch the cell keeps the width of its
    // label and value; squeezed, the one-line texts elide down to nothing.
    label_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    value_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column()->addWidget(label_);
    column()->addWidget(value_);
}

void Fact::setValue(const QString& v) {
    value_->setText(v);
}

}  // namespace tavlen
