#include "model/history_item.h"

namespace tavlen {

HistoryItem::HistoryItem(const J& row, int index)
    : time(row["time"].str(QString())),
      model(row["model"].str(QString())),
      input(row["input_tokens"].num(0)),
      output(row["output_tokens"].num(0)),
      cacheRead(row["cache_read"].num(0)),
      charged(row["charged"].num(0)),
      durationMs(row["duration_ms"].num()) {
    id = time + QLatin1Char('#') + QString::number(index);
}

}  // namespace tavlen
