/*
 * Shows short notices and handles copying, page changes and confirmations. A notice replaces the
 * one before it and cancels its timer; when its own timer runs out, the notice goes and a save
 * wait still under way is shown again.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

namespace {
// How long a notice stays after the latest notify.
constexpr int kToastMs = 3200;
}  // namespace

void Store::notify(const QString& text, const std::optional<QString>& detail, bool ok) {
    if (toastTask) toastTask->cancel();
    // `settleBeforeQuit` compares this count before and after its wait: a failure told meanwhile
    // makes it return false, unless the user gave up on the saves.
    if (!ok) ++failuresTold_;
    setToast(Toast{QUuid::createUuid(), text, detail, ok});
    // A cancelled timer never clears the newer notice that replaced its own.
    auto timer = std::make_shared<CancelFlag>();
    toastTask = timer;
    QTimer::singleShot(kToastMs, this, [this, timer] {
        if (timer->isCancelled()) return;
        setToast(std::nullopt);
        showWaitAgain();
    });
}

void Store::copy(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
    notify(L("Copied"), std::nullopt, true);
}

void Store::go(Page page) {
    // The empty sub page clears whichever one was open before.
    go(page, QString());
}

void Store::go(Page page, const QString& sub) {
    setPage(page);
    setSubPage(sub);
    setShowMenu(false);
}

void Store::confirm(const QString& title, const std::optional<QString>& message, const QString& button,
                    bool destructive, std::function<void()> action) {
    setAsk(Ask{QUuid::createUuid(), title, message, button, destructive, std::move(action)});
}

}  // namespace tavlen
