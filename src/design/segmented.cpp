#include "design/segmented.h"

#include <QHBoxLayout>

#include "design/flow_layout.h"
#include "design/height_follower.h"
#include "design/pill.h"

namespace tavlen {

Seg::Seg(QList<Option> options, QVariant value, bool grow, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), value_(std::move(value)) {
    // Pills that share the width sit in one row; the others keep their
    // whole titles and wrap to a new row where the row is too narrow, so
    // a choice is never cut.
    QHBoxLayout* row = nullptr;
    FlowLayout* flow = nullptr;
    if (grow) {
        row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(int(kSpacing));
    } else {
        flow = new FlowLayout(this, kSpacing, Qt::AlignLeft, FlowLayout::Wide::fit);
    }
    for (int i = 0; i < options_.size(); ++i) {
        const QVariant v = options_[i].value;
        auto* pill = new Pill(options_[i].title, std::nullopt, v == value_, std::nullopt, std::nullopt, grow, {}, this);
        // One choice among a few: read out as radio buttons.
        pill->setAccessibleRole(QAccessible::RadioButton);
        pill->setAction([this, v] {
            setValue(v);
            if (change_) change_(v);
            Q_EMIT valueChanged(v);
        });
        if (row)
            row->addWidget(pill, 1, Qt::AlignVCenter);
        else
            flow->addWidget(pill);
        pills_.append(pill);
    }
    if (grow) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        HeightFollower::follow(this);
    }
}

void Seg::setValue(const QVariant& v) {
    value_ = v;
    for (int i = 0; i < pills_.size(); ++i) pills_[i]->setActive(options_[i].value == v);
}

}  // namespace tavlen
