#include "settings/rows.h"

#include <QLayoutItem>
#include <QVBoxLayout>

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

int Rows::count() const {
    return col_->count();
}

}  // namespace tavlen
