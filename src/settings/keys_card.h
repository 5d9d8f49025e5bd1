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
// pasted key can be linked. The store's `KeysRecord` reads the list and
// makes the actions (each that succeeds restarts the store, so the whole
// window follows the key that now pays); the card asks it and shows what it
// files. Only for an account with a sign-in profile.
class KeysCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRowPadY = 10, kRowGap = 8, kTextsMinHeight = 32, kControlGap = 6, kInUsePadX = 8;
    static constexpr qreal kFormAbove = 12, kFieldMaxWidth = 420, kFont = 13.5;

    KeysCard(Store& store, QWidget* parent = nullptr);

    bool present() const;
    // What the store's record of the keys holds (`Store::keys`).
    const std::optional<QList<J>>& keys() const;
    bool busy() const;
    bool failed() const;
    // The new key shown in the sheet, while it is open.
    const std::optional<QString>& fresh() const;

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
    void reload();
    void link();
    RowView row(const J& k);
    void showFresh();

    Store& store_;
    QString key_;
    bool loadedOnce_ = false;
    // The record's list the rows were made from.
    std::optional<quint64> rowsFrom_;

    Spinner* spinner_;
    TextBlock* empty_;
    LoadFailure* failure_;
    Rows* rows_;
    QList<RowView> rowViews_;
    TField* field_;
    Btn* link_;
};

}  // namespace tavlen
