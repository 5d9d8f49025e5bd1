#include "design/segmented.h"

#include <QHBoxLayout>

#include "design/pill.h"

namespace tavlen {

Seg::Seg(QList<Option> options, QVariant value, bool grow, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), value_(std::move(value)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(kSpacing));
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
        row->addWidget(pill, grow ? 1 : 0, Qt::AlignVCenter);
        pills_.append(pill);
    }
    if (!grow) row->addStretch(1);
    setSizePolicy(grow ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Seg::setValue(const QVariant& v) {
    value_ = v;
    for (int i = 0; i < pills_.size(); ++i) pills_[i]->setActive(options_[i].value == v);
}

}  // namespace tavlen
