#include "state/store.h"

#include <QPointer>
#include <QTimer>

#include "engine/chat_session.h"
#include "service/api.h"
#include "service/paths.h"
#include "service/translation.h"
#include "service/auth_flow.h"
#include "state/key_settings_record.h"
#include "state/ext_record.h"
#include "state/keys_record.h"
#include "state/memory_record.h"
#include "state/providers_record.h"
#include "state/security_record.h"
#include "state/payments_record.h"
#include "state/deletion_record.h"

namespace tavlen {

Store::Store(QObject* parent) : QObject(parent) {
    // Owned objects are made in this order: library, workspace, sign-in flow.
    library_ = new Library(this);
    workspace_ = new Workspace(this);
    const QVariant open = Paths::prefs().value("sidebarOpen");
    if (open.typeId() == QMetaType::Bool) sidebarOpen_ = open.toBool();
    const QVariant width = Paths::prefs().value("sidebarWidth");
    switch (width.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            sidebarWidth_ = width.toDouble();
            break;
        default:
            break;
    }
    auth_ = new AuthFlow(this);
    session_ = std::make_unique<ChatSession>(*this);
    connect(session_.get(), &ChatSession::loadChanged, this, &Store::chatLoadChanged);
    cacheModes_ = new ChoiceQueue([] { return L("the prompt caching mode"); },
                                  [](QString id) -> QCoro::Task<void> {
                                      QJsonObject body;
                                      body.insert(QStringLiteral("cache_mode"), id);
                                      QCoro::Task<void> sent = API::shared().write(QStringLiteral("/api/settings"),
                                                                                   "POST", QJsonValue(body));
                                      co_await std::move(sent);
                                  },
                                  this);
    // Told whether or not the page that made the choice is still open.
    connect(cacheModes_, &ChoiceQueue::settled, this, [this](bool ok) {
        if (ok)
            notify(L("Saved"));
        else
            notify(L("Could not save"), std::nullopt, false);
    });
    keySettings_ = new KeySettingsRecord(*this, *cacheModes_);
    providers_ = new ProvidersRecord(*this);
    memory_ = new MemoryRecord(*this);
    extensions_ = new ExtRecord(this);
    keys_ = new KeysRecord(*this);
    security_ = new SecurityRecord(*this);
    payments_ = new PaymentsRecord(*this);
    deletion_ = new DeletionRecord(*this);
}

Store::~Store() = default;

bool Store::demoMode() {
    return qEnvironmentVariable("TAVLEN_DEMO") == "1";
}

QUrl Store::topUp() {
    static const QUrl url(QStringLiteral(TAVLEN_TOPUP_URL));
    return url;
}

std::optional<QString> Store::scope() const {
    if (!account_) return std::nullopt;
    return account_->scope;
}

// ---- Published fields ----------------------------------------------------

void Store::setPhase(Phase v) {
    phase_ = v;
    Q_EMIT phaseChanged();
}
void Store::setAccount(std::optional<Account> v) {
    account_ = std::move(v);
    Q_EMIT accountChanged();
}
void Store::setModels(QList<ModelInfo> v) {
    models_ = std::move(v);
    Q_EMIT modelsChanged();
}

void Store::setModel(const QString& v) {
    model_ = v;
    Q_EMIT modelChanged();
    // The scope is read at the moment of the assignment; without one the
    // choice lives only in memory.
    if (const std::optional<QString> s = scope()) Paths::prefs().setValue("model." + *s, v);
}

void Store::setMode(ChatMode v) {
    mode_ = v;
    Q_EMIT modeChanged();
    if (const std::optional<QString> s = scope()) Paths::prefs().setValue("mode." + *s, ChatModes::rawValue(v));
}

void Store::setChats(QList<ChatMeta> v) {
    chats_ = std::move(v);
    Q_EMIT chatsChanged();
}

void Store::setSelection(std::optional<QString> v) {
    const std::optional<QString> previous = selection_;
    selection_ = std::move(v);
    Q_EMIT selectionChanged();
    if (selection_ == previous) return;
    // The chat already held (as after a send that just created it) is not
    // loaded again.
    if (selection_ == session_->currentId()) return;
    // The load reads `selection` when it runs, so several selections in a row
    // load only the last one, and a new chat started at once loads nothing.
    QTimer::singleShot(0, this, [this] { openSelected(); });
}

void Store::openSelected() {
    [](QPointer<Store> self) -> QCoro::Task<void> {
        // A chat chosen while the account changes is of neither account.
        if (!self || self->changing_) co_return;
        co_await self->open(self->selection_);
    }(this);
}

void Store::setMessages(QList<Message> v) {
    messages_ = std::move(v);
    Q_EMIT messagesChanged();
}
void Store::setRunning(bool v) {
    running_ = v;
    Q_EMIT runningChanged();
}
void Store::setError(std::optional<QString> v) {
    error_ = std::move(v);
    Q_EMIT errorChanged();
}
void Store::setSigningIn(bool v) {
    signingIn_ = v;
    Q_EMIT signingInChanged();
}
void Store::setPage(Page v) {
    page_ = v;
    Q_EMIT pageChanged();
}
void Store::setSubPage(const QString& v) {
    subPage_ = v;
    Q_EMIT subPageChanged();
}
void Store::setToast(std::optional<Toast> v) {
    toast_ = std::move(v);
    Q_EMIT toastChanged();
}
void Store::setAsk(std::optional<Ask> v) {
    ask_ = std::move(v);
    Q_EMIT askChanged();
}
void Store::setShowStudio(bool v) {
    showStudio_ = v;
    Q_EMIT showStudioChanged();
}
void Store::setShowTopUp(bool v) {
    showTopUp_ = v;
    Q_EMIT showTopUpChanged();
}
void Store::setShowImport(bool v) {
    showImport_ = v;
    Q_EMIT showImportChanged();
}
void Store::setShowHelp(bool v) {
    showHelp_ = v;
    Q_EMIT showHelpChanged();
}
void Store::setShowMenu(bool v) {
    showMenu_ = v;
    Q_EMIT showMenuChanged();
}

void Store::setSidebarOpen(bool v) {
    sidebarOpen_ = v;
    Q_EMIT sidebarOpenChanged();
    Paths::prefs().setValue("sidebarOpen", v);
}

void Store::setSidebarWidth(double v) {
    sidebarWidth_ = v;
    Q_EMIT sidebarWidthChanged();
    Paths::prefs().setValue("sidebarWidth", v);
}

void Store::setChatsOpen(bool v) {
    chatsOpen_ = v;
    Q_EMIT chatsOpenChanged();
    if (const std::optional<QString> s = scope()) Paths::prefs().setValue("chatsOpen." + *s, v);
}

void Store::setDraft(const QString& v) {
    draft_ = v;
    Q_EMIT draftChanged();
}
void Store::setAttachments(QList<Attachment> v) {
    attachments_ = std::move(v);
    Q_EMIT attachmentsChanged();
}
void Store::setFocusComposer(int v) {
    focusComposer_ = v;
    Q_EMIT focusComposerChanged();
}

// ---- Account change ------------------------------------------------------

void Store::forget() {
    session_->forget();
    setChats({});
    setMessages({});
    setSelection(std::nullopt);
    setModels({});
    setDraft({});
    setAttachments({});
    library_->use(std::nullopt);
    workspace_->use(std::nullopt);
    setPage(Page::code);
    setShowStudio(false);
    setShowHelp(false);
    setShowMenu(false);
    // A top-up key or sessions chosen under the account left are not
    // redeemed or stored under the next one: their sheets close.
    setShowTopUp(false);
    setShowImport(false);
    // Nothing the account left had asked for or written is taken in now.
    leaveAccountWrites();
}

}  // namespace tavlen
