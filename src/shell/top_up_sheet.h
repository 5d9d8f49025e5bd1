#pragma once
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;

namespace tavlen {

class Store;
class TField;
class Btn;
class ShellButton;

// Adds tokens to the balance of the key in use: shows the balance, sends the
// user to the page where token packs are sold, and redeems a bought key.
class TopUpSheet : public QWidget {
    Q_OBJECT
public:
    explicit TopUpSheet(Store& store, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {460, 460}; }

    // The balance as the sheet's large figure.
    static QString figure(const Store& store);
    // Starts redeeming the typed key; returns at once.
    void redeem();
    // Takes over the key typed into `from`, the sheet this one stands in for.
    void takeOver(const TopUpSheet& from);
    bool busy() const { return busy_; }
    const std::optional<QString>& done() const { return done_; }
    TField* keyField() const { return key_; }
    Btn* redeemButton() const { return redeemBtn_; }
    ShellButton* closeButton() const { return close_; }
    QWidget* balanceFigure() const { return balance_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void sync();
    static QCoro::Task<void> runRedeem(QPointer<TopUpSheet> self, QPointer<Store> store, QString key);

    Store& store_;
    TField* key_;
    Btn* redeemBtn_;
    QLabel* doneLabel_;
    QWidget* balance_;
    ShellButton* close_;
    bool busy_ = false;
    std::optional<QString> done_;
};

}  // namespace tavlen
