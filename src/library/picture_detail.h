#pragma once
#include <QWidget>
#include <functional>

#include "model/picture.h"

namespace tavlen {

class CloseButton;
class Library;
class Menus;
class Store;

// The sheet that shows one library picture large, its prompt, and what can
// be done with it: share it with the desktop, open the chat that made it,
// delete it. `close` ends the sheet; the page supplies it.
class PictureDetail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 20, kSpacing = 16;
    static constexpr int kMinSide = 560;
    static constexpr int kPromptLines = 4;

    PictureDetail(Store& store, Menus& menus, Library& library, Picture picture, std::function<void()> close,
                  QWidget* parent = nullptr);

    const Picture& picture() const { return picture_; }
    void setCloseAction(std::function<void()> close) { close_fn_ = std::move(close); }
    CloseButton* closeButton() const { return close_; }
    // Present only when they are offered.
    QWidget* shareButton() const { return share_; }
    QWidget* openChatButton() const { return openChat_; }
    QWidget* deleteButton() const { return delete_; }
    QWidget* image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* shareMenu(Menus& menus);
    void shareResult(bool ok, const QString& done);

    Store& store_;
    Library& library_;
    Picture picture_;
    std::function<void()> close_fn_;
    CloseButton* close_ = nullptr;
    QWidget* share_ = nullptr;
    QWidget* openChat_ = nullptr;
    QWidget* delete_ = nullptr;
    QWidget* image_ = nullptr;
};

}  // namespace tavlen
