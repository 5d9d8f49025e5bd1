#pragma once
#include <QList>
#include <QWidget>
#include <optional>

#include "service/json.h"

class QScrollArea;

namespace tavlen {

class Store;
class Menus;
class Btn;
class PillFlow;
class RunsButton;
class SmartBlock;

// One connected own provider: name, API format, address and key tail; Update
// models and Delete (after a question); its smart routing block; and a list
// of its models to open, where a tap picks the model for the chat. Requests
// go through the store (`ProvidersRecord`). A provider without a usable id offers no
// action on itself.
class ProviderRow : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kPadY = 12, kGap = 8, kLineGap = 2, kButtonGap = 6, kSmartAbove = 12;
    static constexpr qreal kCountAbove = 8, kListAbove = 8, kListMax = 288, kPillGap = 6;

    ProviderRow(Store& store, Menus& menus, const J& p, bool open, QWidget* parent = nullptr);

    // The format badge: "OpenAI API", or the Anthropic one.
    static QString badge(const J& p);
    // The count button's text for `n` models, open or closed.
    static QString countText(qsizetype n, bool open);

    void setBusy(bool on);
    bool open() const { return open_; }
    // Tells the section when the model list opens or closes.
    std::function<void(bool)> onOpen;

    Btn* updateButton() const { return update_; }
    Btn* deleteButton() const { return delete_; }
    RunsButton* countButton() const { return count_; }
    SmartBlock* smart() const { return smart_; }
    // The provider's models as pills; a click picks one for the chat.
    PillFlow* models() const { return pills_; }
    QScrollArea* list() const { return list_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void setOpen(bool on);
    void fitList();

    Store& store_;
    J p_;
    bool open_;
    Btn* update_ = nullptr;
    Btn* delete_ = nullptr;
    RunsButton* count_;
    SmartBlock* smart_;
    QScrollArea* list_;
    PillFlow* pills_;
};

}  // namespace tavlen
