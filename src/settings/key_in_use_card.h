#pragma once
#include <QWidget>
#include <optional>

#include "service/json.h"

namespace tavlen {

class Store;
class Rows;
class TextBlock;
class Btn;

// The key that pays for the account's requests: its prefix and issue date,
// its balance, and its payments (top-ups and merged keys) under a line of
// tokens received, spent and left. The payments load again when the key
// changes; a failed load says so until a later one succeeds.
class KeyInUseCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kGridGap = 10, kLabelFont = 12, kPrefixFont = 15, kIssuedFont = 12;
    static constexpr qreal kBalanceFont = 20, kBalanceTracking = -0.4, kTokensFont = 13, kBalanceGap = 6;
    static constexpr qreal kFailureAbove = 12, kSummaryAbove = 16, kSummaryFont = 13.5, kRowsAbove = 8;
    static constexpr qreal kRowGap = 16, kRowPadY = 8, kTitleGap = 8, kIdFont = 12, kAmountFont = 13;

    KeyInUseCard(Store& store, QWidget* parent = nullptr);

    bool present() const;
    // What the store's payments record holds.
    const std::optional<J>& pay() const;
    bool failed() const;

    // The balance as shown: rounded half away from zero, grouped.
    static QString balanceText(std::optional<double> balance);
    // The summary line without its emphasis.
    static QString summaryText(const J& pay);

    TextBlock* prefix() const { return prefix_; }
    TextBlock* issued() const { return issued_; }
    TextBlock* balance() const { return balance_; }
    QWidget* failureLine() const { return failure_; }
    QWidget* summary() const { return summary_; }
    TextBlock* emptyLine() const { return empty_; }
    Rows* rows() const { return rows_; }

private:
    void syncAccount();
    void syncPay();

    Store& store_;
    // The key prefix the payments were last asked for by this card.
    std::optional<QString> loadedFor_;

    TextBlock* prefix_;
    TextBlock* issued_;
    TextBlock* balance_;
    QWidget* failure_;
    Btn* retry_;
    QWidget* summary_;
    TextBlock* empty_;
    Rows* rows_;
};

}  // namespace tavlen
