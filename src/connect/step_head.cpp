#include "connect/step_head.h"

#include <QVBoxLayout>

#include "design/fonts.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/translation.h"

namespace tavlen {

StepHead::StepHead(int n, const QString& title, const std::optional<QString>& sub,
                   const std::optional<QString>& toolName, QWidget* parent)
    : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(int(kSpacing));
    QString counter = L("Step {n} of 4", {{"n", n}});
    if (toolName) counter += QStringLiteral(" · ") + *toolName;
    auto* c = new TextBlock(counter, Font::inter(kCounter, QFont::Medium), T::muted, this);
    c->setSingleLine(true);
    col->addWidget(c);
    QFont tf = Font::inter(kTitle, QFont::DemiBold);
    tf.setLetterSpacing(QFont::AbsoluteSpacing, kTitleTracking);
    auto* t = new TextBlock(title, tf, T::fg, this);
    t->setAccessibleName(title);
    col->addWidget(t);
    if (sub) {
        auto* s = new TextBlock(*sub, Font::inter(kSub), T::muted, this);
        s->setLineSpacing(kSubLineGap);
        s->setMaximumWidth(int(kSubMax));
        s->setContentsMargins(0, 0, 0, 0);
        col->addSpacing(int(kSubTop));
        col->addWidget(s, 0, Qt::AlignLeft);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

}  // namespace tavlen
