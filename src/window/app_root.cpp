#include "window/app_root.h"

#include <QApplication>

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include "window/app_shell.h"
#include "window/page_view.h"
#include "design/a11y.h"
#include "design/face.h"
#include "design/keep_place.h"
#include "design/sheet_layer.h"
#include "design/shell_button.h"
#include "design/t.h"
#include "design/theme.h"
#include "library/demo_pictures.h"
#include "shell/login_view.h"
#include "design/menus.h"
#include "state/store.h"

namespace tavlen {

namespace {
constexpr double kPhaseChange = 0.35;
// A theme switch cross-fades the whole window from its old colours.
constexpr double kThemeChange = 0.3;
constexpr qreal kFaceSize = 64;

// The face alone, centred on the window's background.
class LoadingView : public QWidget {
public:
    explicit LoadingView(QWidget* parent) : QWidget(parent) {
        face_ = new TavlenFace(kFaceSize, FaceState::thinking, this);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        face_->setGeometry(
            QRectF((width() - kFaceSize) / 2, (height() - kFaceSize) / 2, kFaceSize, kFaceSize).toRect());
    }

private:
    TavlenFace* face_;
};

// The first control of the page a reader hears a name of takes the focus.
bool focusOnPage(AppShell* shell) {
    QWidget* w = shell ? shell->pageStart() : nullptr;
    if (w) w->setFocus(Qt::OtherFocusReason);
    return w;
}
}  // namespace

AppRoot::AppRoot(Store& store, QWidget* parent) : QWidget(parent), store_(store), menus_(new Menus(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    DemoPictures::install();
    // The new content fades in over a picture of the old one.
    fade_.onStep([this] {
        if (content_)
            if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(content_->graphicsEffect()))
                e->setOpacity(fade_.value());
        update();
    });
    fade_.onDone([this] {
        leaving_ = {};
        if (content_) content_->setGraphicsEffect(nullptr);
        update();
    });
    connect(&Theme::instance(), &Theme::aboutToChange, this, [this] {
        if (isVisible() && content_ && leaving_.isNull()) leaving_ = content_->grab();
    });
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        if (!leaving_.isNull()) crossFade(kThemeChange);
    });
    connect(&store_, &Store::phaseChanged, this, [this] {
        menus_->reset();
        showPhase();
    });
    showPhase();
}

void AppRoot::showPhase() {
    // The focus was in the content that leaves (a sign-out from the account
    // menu): the new screen's first control takes it, so it is not lost.
    // Read before the new screen is made: a layer it shows at once (a sheet
    // the store still asks for) takes the focus as it opens.
    const QWidget* f = QApplication::focusWidget();
    const bool hadFocus = content_ && f && (f == content_ || content_->isAncestorOf(f));
    const auto* button = qobject_cast<const ShellButton*>(f);
    const bool keyboard = hadFocus && button && button->focusRingShown();
    // The same screen built again (the store restarted after a key was
    // switched, unlinked or re-issued): the keyboard's place is carried over
    // to it, before the old screen hides and Qt would hand the focus to
    // whatever comes first. After a click the place is the control clicked
    // (a button takes no focus from the pointer, so the focus may be on any
    // control still), else the focus, where a question the click answered
    // gave it back to the control that asked it; after keys, or a click on
    // no control (the page's background), the focus. The user may have gone
    // on while the request ran (another tab, another page, a field): the
    // place is then that control, found again by its key, else by its kind
    // and name, else a control of the page takes it; never the shell itself.
    // A layer the new screen shows again (a sheet, the help panel, the menu
    // sheet) keeps the keyboard, whatever the place.
    const QWidget* clicked = A11y::clicked();
    if (clicked && !(content_ && content_->isAncestorOf(clicked))) clicked = nullptr;
    const QWidget* focus = hadFocus ? f : nullptr;
    const auto* oldShell = qobject_cast<const AppShell*>(content_.data());
    // The sign of a change of account holds the keyboard for the control the
    // change began from (the key's Use, the account menu): that is the place
    // the next account's window takes up.
    bool signHeld = false;
    if (const SheetLayer* sign = oldShell ? oldShell->changeLayer() : nullptr;
        focus && sign && (focus == sign || sign->isAncestorOf(focus))) {
        signHeld = true;
        focus = sign->opener();
        if (clicked && (clicked == sign || sign->isAncestorOf(clicked))) clicked = nullptr;
    }
    QWidget* next = nullptr;
    switch (store_.phase()) {
        case Store::Phase::loading:
            next = new LoadingView(this);
            break;
        case Store::Phase::signedOut:
            next = new LoginView(store_, this);
            break;
        case Store::Phase::signedIn:
            next = new AppShell(store_, *menus_, this, oldShell);
            break;
    }
    auto* shell = qobject_cast<AppShell*>(next);
    const bool again = (clicked || focus || signHeld) && oldShell && shell;
    QPointer<QWidget> old = content_;
    if (old) {
        // The leaving content fades out from a picture while the new one
        // fades in; a change before anything was on screen shows at once.
        const QWindow* handle = window()->windowHandle();
        if (painted_ && isVisible() && handle && handle->isExposed()) leaving_ = old->grab();
    }
    content_ = next;
    content_->setGeometry(rect());
    content_->show();
    const auto carry = [&](const QWidget* place) {
        return place && (KeepPlace::carry(content_, place, old) || KeepPlace::carryTwin(content_, place, old));
    };
    const bool layered = oldShell && shell && shell->carryLayer(*oldShell, focus, clicked);
    const bool carried = layered || (again && (carry(clicked) || carry(focus) || focusOnPage(shell)));
    if (old) {
        old->hide();
        old->deleteLater();
    }
    if (!carried && (keyboard || again))
        A11y::trapTab(content_, true);
    else if (!carried && hadFocus)
        content_->setFocus(Qt::OtherFocusReason);
    if (!leaving_.isNull()) crossFade(kPhaseChange);
    update();
}

void AppRoot::crossFade(double seconds) {
    auto* effect = new QGraphicsOpacityEffect(content_);
    effect->setOpacity(0);
    content_->setGraphicsEffect(effect);
    fade_.set(0);
    fade_.to(1, seconds, Curve::bezier(0.2, 0, 0, 1));
    update();
}

void AppRoot::resizeEvent(QResizeEvent*) {
    if (content_) content_->setGeometry(rect());
}

void AppRoot::paintEvent(QPaintEvent*) {
    const QWindow* handle = window()->windowHandle();
    if (handle && handle->isExposed()) painted_ = true;
    QPainter p(this);
    p.fillRect(rect(), T::bg());
    if (!leaving_.isNull()) {
        p.setOpacity(1 - fade_.value());
        p.drawPixmap(0, 0, leaving_);
    }
}

}  // namespace tavlen
