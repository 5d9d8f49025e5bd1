#pragma once
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "service/json.h"

namespace tavlen {

class Store;
class Spinner;
class Rows;
class TextBlock;
class TField;
class Btn;
class LoadFailure;

// The keys linked to the account: each with its masked text and balance,
// the key in use marked; Use switches the key in use, Re-issue shows a new
// key once (after a question), Unlink drops a key (after a question), and a
// pasted key can be linked. Every successful action restarts the store so
// the whole window follows the key that now pays. Only for an account with
// a sign-in profile.
class KeysCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRowPadY = 10, kRowGap = 8, kTextsMinHeight = 32, kControlGap = 6, kInUsePadX = 8;
    static constexpr qreal kFormAbove = 12, kFieldMaxWidth = 420, kFont = 13.5;

    KeysCard(Store& store, QWidget* parent = nullptr);

    bool present() const;
    const std::optional<QList<J>>& keys() const { return keys_; }
    bool busy() const { return busy_; }
    bool failed() const { return failed_; }
    // The new key shown in the sheet, while it is open.
    const std::optional<QString>& fresh() const { return fresh_; }

    // The row widgets of the list, in order, and the buttons of one row.
    struct RowView {
        QWidget* row = nullptr;
        Btn* use = nullptr;
        Btn* reissue = nullptr;
        Btn* unlink = nullptr;
        TextBlock* inUse = nullptr;
        TextBlock* balance = nullptr;
    };
    const QList<RowView>& rowViews() const { return rowViews_; }
    TField* keyField() const { return field_; }
    Btn* linkButton() const { return link_; }
    Spinner* spinner() const { return spinner_; }
    TextBlock* emptyLine() const { return empty_; }
    LoadFailure* failure() const { return failure_; }

    // The text to link: trimmed of spaces and tabs only.
    static QString trimmedKey(const QString& text);

private:
    void sync();
    void syncButtons();
    QCoro::Task<void> reload();
    void link();
    // Runs one action; a success restarts the store unless `restart` is off
    // (a re-issue restarts it when its sheet is closed).
    void act(std::function<QCoro::Task<void>()> work, QString ok, bool restart = true);
    QCoro::Task<void> runAct(std::function<QCoro::Task<void>()> work, QString ok, bool restart);
    static QCoro::Task<void> restartStore(QPointer<KeysCard> self, QPointer<Store> store);
    RowView row(const J& k);
    void showFresh();

    Store& store_;
    std::optional<QList<J>> keys_;
    QString key_;
    bool busy_ = false;
    bool failed_ = false;
    bool loading_ = false;
    std::optional<QString> fresh_;
    quint64 generation_ = 0;
    bool loadedOnce_ = false;

    Spinner* spinner_;
    TextBlock* empty_;
    LoadFailure* failure_;
    Rows* rows_;
    QList<RowView> rowViews_;
    TField* field_;
    Btn* link_;
};

}  // namespace tavlen
