#pragma once
#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

#include "design/btn.h"
#include "design/page_scroll.h"
#include "design/request_table.h"
#include "design/spinner.h"
#include "design/text_block.h"
#include "model/history_item.h"
#include "design/menu_button.h"
#include "design/menus.h"
#include "state/store.h"

namespace tavlen {

// The request history of the key in use, one page at a time: the request
// table, the range shown with Back and Next, and a choice of 25, 50 or 100
// rows per page. Every change of size or position loads again; a reply that
// arrives after a newer load began is dropped. A failed load says so and
// offers a retry. Nothing is kept between visits.
class HistoryPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSizes[] = {25, 50, 100};
    static constexpr qreal kPagerGap = 16, kButtonGap = 8, kCaptionFont = 13;
    static constexpr qreal kMenuMinWidth = 96;

    HistoryPage(Store& store, Menus& menus, QWidget* parent = nullptr);

    int limit() const { return limit_; }
    int offset() const { return offset_; }
    const std::optional<QList<HistoryItem>>& items() const { return items_; }
    int total() const { return total_; }
    const std::optional<QString>& failure() const { return failure_; }
    bool loading() const { return loading_; }

    // The range line under the table: "1–25 of 1 284".
    static QString rangeText(int offset, int count, int total);
    // The last row shown, as the range and Next read it.
    static int lastRow(int offset, int count, int total);
    // "total" of a reply: truncated toward zero; anything not finite or out
    // of range reads as 0.
    static int totalFrom(const J& value);

    RequestTable* table() const { return table_; }
    Btn* backButton() const { return back_; }
    Btn* nextButton() const { return next_; }
    Btn* retryButton() const { return retry_; }
    MenuButton* sizeButton() const { return sizeButton_; }
    TextBlock* rangeLabel() const { return range_; }

private:
    // Sets the position and loads when it really changed.
    void moveTo(int limit, int offset);
    void load();
    QCoro::Task<void> fetch(quint64 generation, int limit, int offset);
    void sync();
    QWidget* sizeMenu(Menus& menus);

    Store& store_;
    int limit_ = 25;
    int offset_ = 0;
    std::optional<QList<HistoryItem>> items_;
    int total_ = 0;
    std::optional<QString> failure_;
    bool loading_ = false;
    quint64 generation_ = 0;

    PageScroll* scroll_;
    Spinner* spinner_;
    RequestTable* table_;
    QWidget* failureRow_;
    TextBlock* failureText_;
    Btn* retry_;
    QWidget* pager_;
    TextBlock* range_;
    Btn* back_;
    Btn* next_;
    MenuButton* sizeButton_;
};

}  // namespace tavlen
