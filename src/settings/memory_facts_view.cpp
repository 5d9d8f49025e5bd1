/*
 * Builds one row per fact, once, in the constructor, and paints the box and the separators around
 * them. A press on a row's button hands that row's index to the `forget` callback; the rows
 * themselves stay as built, so a changed list needs a new view. The layout's spacing and the
 * painting of the lines depend on each other.
 */
#include "settings/memory_facts_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "design/a11y.h"
#include "design/capsule_button.h"
#include "design/fonts.h"
#include "design/keep_place.h"
#include "design/text_block.h"
#include "design/height_follower.h"
#include "design/t.h"
#include "service/translation.h"

namespace tavlen {

MemoryFactsView::MemoryFactsView(const QStringList& facts, std::function<void(int)> forget, QWidget* parent)
    : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(1);  // the separator line
    for (int i = 0; i < facts.size(); ++i) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(int(kPadX), int(kPadY), int(kPadX), int(kPadY));
        line->setSpacing(int(kGap));
        auto* fact = new TextBlock(facts.at(i), Font::inter(kFont), T::fg, row);
        fact->setLineSpacing(3);
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        fact->setSizePolicy(sp);
        fact->setAccessibleName(facts.at(i));
        HeightFollower::follow(fact);
        CapsuleButton::Look look;
        look.height = 20;
        look.padX = 2;
        look.fontSize = kButtonFont;
        look.text = T::muted;
        // The index is captured by value, since `i` is gone when the button is pressed; it counts
        // in the list given to the constructor.
        auto* b = new CapsuleButton(
            L("Forget"), look, [forget, i] { forget(i); }, row);
        b->setAccessibleName(A11y::inRow(L("Forget"), facts.at(i)));
        KeepPlace::key(b, facts.at(i), QStringLiteral("forget"));
        line->addWidget(fact, 1);
        line->addWidget(b, 0, Qt::AlignTop);
        col->addWidget(row);
        HeightFollower::follow(row);
        rows_ << row;
        buttons_ << b;
    }
}

void MemoryFactsView::setForgetPending(bool on) {
    for (CapsuleButton* b : buttons_) b->setPending(on);
}

void MemoryFactsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(T::line(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i + 1 < rows_.size(); ++i) {
        // QRect::bottom() is the last pixel row inside: a row at y 0, 30 high, ends at 29, so the
        // line goes to y 30, the gap left by the spacing of 1, and the next row starts at 31.
        const int y = rows_.at(i)->geometry().bottom() + 1;
        p.fillRect(QRect(1, y, width() - 2, 1), T::line());
    }
}

}  // namespace tavlen
