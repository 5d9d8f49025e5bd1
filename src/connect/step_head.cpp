#include "connect/step_head.h"

#include <QHBoxLayout>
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
        // Held to its width by a row, not by an alignment: a column asks an
        // aligned item for its height at the column's whole width, and a page
        // wider than the explanation would leave it one line for two.
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(s, 1);
        row->addStretch(0);
        col->addLayout(row);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

}  // namespace tavlen
