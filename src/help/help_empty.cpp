/*
 * Builds what stands in the conversation before its first message: a left-aligned face, a heading,
 * a greeting, starter questions and a hint, stacked in one column. Pressing a question hands its
 * text to the callback given at construction, which HelpConversation ties to sending a message.
 */
#include "help/help_empty.h"

#include <QVBoxLayout>

#include "design/flow_layout.h"
#include "design/a11y.h"
#include "design/face.h"
#include "design/fonts.h"
#include "design/plain_label.h"
#include "design/t.h"
#include "help/help_chip.h"

namespace tavlen {

QStringList HelpEmpty::chips() {
    return {QStringLiteral("Как подключить Claude Code?"), QStringLiteral("Где купить ключ и как пополнить?"),
            QStringLiteral("Ошибка 401 или 404"), QStringLiteral("Какую модель выбрать?")};
}

HelpEmpty::HelpEmpty(std::function<void(const QString&)> ask, QWidget* parent) : QWidget(parent) {
    // It shows as the panel's card comes in, and comes in with the card: a
    // part arriving on its own, later and from lower down, would be drawn
    // over its neighbours while the card is already there.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kTop, 0, 0);
    column->setSpacing(kSpacing);

    auto* face = new TavlenFace(kFace, FaceState::idle, this);
    face->setBackdrop(T::card);
    column->addWidget(face, 0, Qt::AlignLeft);

    QFont titleFont = Font::inter(17, QFont::DemiBold);
    // The spacing is absolute, 2% of the size 17, so it has to be changed along with the size.
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.34);
    auto* title = new PlainLabel(QStringLiteral("Чем помочь?"), titleFont, T::fg, false, this);
    A11y::mark(title, QAccessible::Heading);
    column->addWidget(title);

    auto* greeting = new PlainLabel(QStringLiteral("Здравствуйте! Помогу подключить ключ Tavlen к вашей программе или "
                                                   "разобраться с ошибкой и балансом. Что настраиваете?"),
                                    Font::inter(13.5), T::muted, true, this);
    column->addWidget(greeting);

    // The chips get a widget and layout of their own, so the column treats them as one item.
    auto* box = new QWidget(this);
    auto* flow = new FlowLayout(box, kChipSpacing, Qt::AlignLeft);
    flow->setContentsMargins(0, 0, 0, 0);
    const QStringList questions = chips();
    for (int i = 0; i < questions.size(); ++i) {
        const QString q = questions[i];
        // ask and q are captured by copy, as both are gone from the constructor's scope when a
        // chip is pressed.
        auto* chip = new HelpChip(
            q, [ask, q] { ask(q); }, box);
        flow->addWidget(chip);
        chips_ << chip;
    }
    column->addWidget(box);

    auto* hint = new PlainLabel(QStringLiteral("Можно прикрепить скриншот ошибки: скрепкой или перетащив файл."),
                                Font::inter(12), T::muted, true, this);
    column->addWidget(hint);
}

int HelpEmpty::heightForWidth(int width) const {
    // HelpConversation uses this height both to place the widget and to set its scroll range.
    return layout()->heightForWidth(width);
}

}  // namespace tavlen
