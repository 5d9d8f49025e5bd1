#pragma once
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "design/anim.h"

namespace tavlen {

class Store;
class Menus;
class NewChatScreen;
class Transcript;
class BottomComposer;

// The chat page: the new-chat screen while the open chat has no messages,
// else the transcript above the docked composer. The two faces cross-fade
// when the chat gains its first message or loses its last.
class ChatView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kFadeSeconds = 0.3;

    ChatView(Store& store, Menus& menus, QWidget* parent = nullptr);

    bool showsNewChat() const;
    NewChatScreen* newChatScreen() const;
    Transcript* transcript() const;
    BottomComposer* bottomComposer() const;
    QWidget* face() const { return face_; }
    bool fading() const { return !leaving_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void sync(bool animated);
    void layoutConversation();

    Store& store_;
    Menus& menus_;
    std::optional<bool> empty_;
    QPointer<QWidget> face_;
    QPointer<NewChatScreen> newChat_;
    QPointer<Transcript> transcript_;
    QPointer<BottomComposer> bottom_;
    QPixmap leaving_;
    Anim fade_{this, 1};
};

}  // namespace tavlen
