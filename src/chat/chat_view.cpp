#include "chat/chat_view.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>

#include "chat/bottom_composer.h"
#include "chat/new_chat_screen.h"
#include "chat/transcript.h"
#include "design/breakpoints.h"
#include "design/keep_place.h"
#include "design/t.h"
#include "design/theme.h"
#include "state/store.h"

namespace tavlen {

namespace {

// The conversation face: the transcript over the docked composer.
class Conversation : public QWidget {
public:
    Conversation(Store& store, Menus& menus, QWidget* parent) : QWidget(parent) {
        transcript = new Transcript(store, this);
        bottom = new BottomComposer(store, menus, this);
        bottom->installEventFilter(this);
    }
    Transcript* transcript;
    BottomComposer* bottom;

    void place() {
        const int h = bottom->heightForWidth(width());
        bottom->setGeometry(0, height() - h, width(), h);
        transcript->setGeometry(0, 0, width(), height() - h);
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == bottom && e->type() == QEvent::LayoutRequest) place();
        return QWidget::eventFilter(o, e);
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest) place();
        return QWidget::event(e);
    }
};

}  // namespace

ChatView::ChatView(Store& store, Menus& menus, QWidget* parent) : QWidget(parent), store_(store), menus_(menus) {
    fade_.onStep([this] {
        if (face_)
            if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(face_->graphicsEffect())) e->setOpacity(fade_.value());
        update();
    });
    fade_.onDone([this] {
        leaving_ = {};
        if (face_) face_->setGraphicsEffect(nullptr);
        update();
    });
    connect(&store_, &Store::messagesChanged, this, [this] { sync(true); });
    connect(&store_, &Store::chatLoadChanged, this, [this] { sync(true); });
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    sync(false);
}

bool ChatView::showsNewChat() const {
    return !newChat_.isNull();
}

NewChatScreen* ChatView::newChatScreen() const {
    return newChat_;
}

Transcript* ChatView::transcript() const {
    return transcript_;
}

BottomComposer* ChatView::bottomComposer() const {
    return bottom_;
}

void ChatView::sync(bool animated) {
    // A chat that is loading, or failed to load, is a conversation that is
    // not here yet, never a new chat.
    const bool empty = store_.messages().isEmpty() && !store_.chatLoading() && !store_.chatLoadFailed();
    // Only a change between empty and not empty switches the face.
    if (empty_ == empty) return;
    empty_ = empty;
    const bool fade = animated && face_ && isVisible();
    // The user's send turns the new-chat screen into the conversation: the
    // composer there gives way to the docked one, which takes the focus
    // before the old face hides, so the focus goes nowhere else on the way.
    KeepPlace place(this);
    QPointer<QWidget> old = face_;
    if (old && fade) leaving_ = old->grab();
    newChat_ = nullptr;
    transcript_ = nullptr;
    bottom_ = nullptr;
    if (empty) {
        // Each return to the new-chat screen starts with the pointer far away.
        newChat_ = new NewChatScreen(store_, menus_, std::make_shared<FieldPointer>(), this);
        face_ = newChat_;
    } else {
        auto* c = new Conversation(store_, menus_, this);
        transcript_ = c->transcript;
        bottom_ = c->bottom;
        face_ = c;
    }
    face_->setGeometry(rect());
    face_->show();
    place.restore();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    if (fade) {
        auto* effect = new QGraphicsOpacityEffect(face_);
        effect->setOpacity(0);
        face_->setGraphicsEffect(effect);
        fade_.set(0);
        fade_.to(1, kFadeSeconds, Curve::bezier(0.2, 0, 0, 1));
    } else {
        leaving_ = {};
    }
    update();
}

void ChatView::resizeEvent(QResizeEvent*) {
    if (face_) face_->setGeometry(rect());
}

void ChatView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), T::bg());
    if (!leaving_.isNull()) {
        p.setOpacity(1 - fade_.value());
        p.drawPixmap(0, 0, leaving_);
    }
}

}  // namespace tavlen
