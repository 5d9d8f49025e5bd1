#pragma once
#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <QWidget>

#include "account/merge_results.h"
#include "design/btn.h"
#include "design/page_scroll.h"
#include "design/t_text_area.h"
#include "design/text_block.h"
#include "state/store.h"

namespace tavlen {

// Moves the balance of other service keys into the key in use. The user
// pastes text holding keys; the page finds them, sends them to the service
// one after the other, shows a row per key and a summary, leaves only the
// failed keys in the text and refreshes the balance. The text cannot be
// edited while a run goes on. Keys are never logged, and the result rows
// show them masked.
class MergePage : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMaxWidth = 760, kMinArea = 130, kRowGap = 12, kResultsGap = 20, kBlockGap = 8;
    static constexpr qreal kHintFont = 13, kSummaryFont = 13.5;

    explicit MergePage(Store& store, QWidget* parent = nullptr);

    // The keys in `text`, in order of first appearance, each once.
    static QStringList keysIn(const QString& text);
    QStringList keys() const { return keysIn(text_); }
    // The service's refusal of a key as the row shows it.
    static QString errorText(std::exception_ptr error);

    const QString& text() const { return text_; }
    void setText(const QString& t);
    bool busy() const { return busy_; }
    const QList<MergeResult>& results() const { return results_; }

    TTextArea* area() const { return area_; }
    Btn* mergeButton() const { return button_; }
    QString hint() const;
    QString summary() const;

private:
    void start();
    QCoro::Task<void> run(QStringList keys);
    void sync();

    Store& store_;
    QString text_;
    QList<MergeResult> results_;
    bool busy_ = false;

    PageScroll* scroll_;
    TTextArea* area_;
    Btn* button_;
    TextBlock* hint_;
    QWidget* resultsBlock_;
    TextBlock* summary_;
    MergeResults* list_;
};

}  // namespace tavlen
