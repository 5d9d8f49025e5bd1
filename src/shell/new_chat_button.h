#pragma once
#include "design/shell_button.h"

namespace tavlen {

class Store;
class TavlenFace;

// The prominent button that starts a new chat: the page colours inverted,
// the still face and "Новый чат".
class NewChatButton : public ShellButton {
    Q_OBJECT
public:
    NewChatButton(Store& store, bool big, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    bool big_;
    TavlenFace* face_;
};

}  // namespace tavlen
