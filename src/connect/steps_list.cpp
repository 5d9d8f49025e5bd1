/*
 * Builds a column of rows from a list of texts, each row a painted number badge beside a label;
 * everything is made once in the constructor, and later changes to the caller's list have no
 * effect.
 */
#include "connect/steps_list.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "connect/connect_tint.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/plain_label.h"
#include "design/t.h"

namespace tavlen {

namespace {

// Paints its number itself; the fixed size keeps a long text beside it from stretching the square.
class NumberBadge : public QWidget {
public:
    NumberBadge(int n, QWidget* parent) : QWidget(parent), n_(n) {
        setFixedSize(int(StepsList::kBadge), int(StepsList::kBadge));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tint(7));
        p.drawRoundedRect(QRectF(rect()), StepsList::kBadgeRadius, StepsList::kBadgeRadius);
        p.setPen(T::muted());
        p.setFont(Font::mono(StepsList::kNumber));
        DrawnText::line(p, QRectF(rect()), Qt::AlignCenter, QString::number(n_));
    }

private:
    int n_;
};

}  // namespace

StepsList::StepsList(const QStringList& items, QWidget* parent) : QWidget(parent), items_(items) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(int(kRowGap));
    for (int i = 0; i < items_.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(int(kGap));
        // The index starts at 0 and the badges at 1. Top alignment keeps the badge at the first
        // line when the text wraps.
        row->addWidget(new NumberBadge(i + 1, this), 0, Qt::AlignTop);
        auto* text = new PlainLabel(items_[i], Font::inter(kFont), T::fg, true, this);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setAccessibleName(items_[i]);
        row->addWidget(text, 1, Qt::AlignTop);
        col->addLayout(row);
    }
    // An empty list takes up no height of its own.
    if (items_.isEmpty()) setFixedHeight(0);
}

}  // namespace tavlen
