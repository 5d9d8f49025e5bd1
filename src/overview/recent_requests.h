#pragma once
#include <QList>
#include <QWidget>

#include "model/history_item.h"

namespace tavlen {

// The most recent requests of the report: time, model, input, output,
// amount charged and duration, one painted row each where the columns fit
// the card, else one block of two lines each (the model and the charge,
// then the time, tokens and duration).
class RecentRequests : public QWidget {
public:
    static constexpr qreal kColGap = 16;

    // The six cell texts of a row.
    static QStringList cells(const HistoryItem& item);

    explicit RecentRequests(QList<HistoryItem> items, QWidget* parent = nullptr);
    void setWindowWidth(qreal w);
    QWidget* table() const { return table_; }
    QSize sizeHint() const override;

private:
    QWidget* table_;
};

}  // namespace tavlen
