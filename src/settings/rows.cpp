#include "settings/rows.h"

#include <QLayoutItem>
#include <QVBoxLayout>

#include "design/drop_widgets.h"

namespace tavlen {

Rows::Rows(QWidget* parent) : QWidget(parent) {
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(0, 0, 0, 0);
    col_->setSpacing(0);
}

void Rows::addWidget(QWidget* w) {
    col_->addWidget(w);
}

void Rows::clear() {
    while (QLayoutItem* item = col_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

void Rows::refill(const std::function<void()>& fill, QWidget* otherwise) {
    // Shown before the place moves over when there are rows (a hidden list
    // cannot take the focus), hidden only after it when there are none.
    refillWidgets(
        col_,
        [&] {
            fill();
            if (col_->count() > 0) show();
        },
        otherwise);
    if (col_->count() == 0) hide();
}

int Rows::count() const {
    return col_->count();
}

}  // namespace tavlen
