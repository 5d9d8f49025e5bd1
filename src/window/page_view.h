#pragma once
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "model/page.h"
#include "design/anim.h"

namespace tavlen {

class Store;
class Menus;

// Shows the page that the store names. Each page is built anew when it is
// chosen, so its own state starts fresh on every visit; the chat page keeps
// its state in the store.
class PageView : public QWidget {
    Q_OBJECT
public:
    PageView(Store& store, Menus& menus, QWidget* parent = nullptr);
    QWidget* page() const { return page_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void build();

    Store& store_;
    Menus& menus_;
    QPointer<QWidget> page_;
    std::optional<Page> shown_;
    QPixmap leaving_;
    Anim fade_{this, 1};
};

}  // namespace tavlen
