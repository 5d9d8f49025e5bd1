#pragma once
#include <QPointer>
#include <QWidget>

namespace tavlen {

class Store;
class TField;
class Btn;

// The rename dialog of one chat, drawn like the window's confirm card: the
// title "Переименовать чат", the name field filled with the chat's title, and
// "Отмена" beside "Сохранить". The field has the focus; Return saves, Escape
// or a click beside the card cancels, and the focus goes back to where it
// was. It answers by the chat's id, so it outlives the list that opened it;
// when that chat leaves the list (deleted, or the account signed out) it
// closes unanswered.
class RenameChatSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 420, kMinWidth = 280;
    static constexpr qreal kPad = 24, kRadius = 18;
    static constexpr qreal kTitleFont = 16, kTitleTracking = -0.2;
    static constexpr qreal kFieldTop = 16, kButtonsTop = 20, kButtonGap = 8;

    RenameChatSheet(Store& store, const QString& id, QWidget* parent = nullptr);

    // Opens the rename of chat `id` over the window that shows `host`; does
    // nothing outside a window.
    static void open(Store& store, QWidget* host, const QString& id);

    const QString& chatId() const { return id_; }
    TField* field() const { return field_; }
    Btn* saveButton() const { return save_; }
    Btn* cancelButton() const { return cancel_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void save();
    void cancel();
    void giveFocusBack();

    QPointer<Store> store_;
    // Where the focus goes when the sheet closes: the list it was opened from.
    QPointer<QWidget> back_;
    QString id_;
    QString shown_;  // the title the field was given
    TField* field_;
    Btn* save_;
    Btn* cancel_;
    bool done_ = false;
};

}  // namespace tavlen
