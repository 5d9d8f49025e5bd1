/*
 * Holds the window's state as fields whose setters assign first and then emit, so a directly
 * connected slot already reads the new value. Some setters also write a preference after the
 * signal, either under a plain name or under one ending in the account's scope. The constructor
 * reads the sidebar's preferences back. A changed selection leads to a queued load of that chat,
 * and forgetting an account empties the fields in an order that queues none.
 */
#include "store.h"

#include <QPointer>
#include <QTimer>

#include "service/paths.h"
#include "service/auth_flow.h"

Store::Store(QObject* parent) : QObject(parent) {
    // Owned objects are made in this order: library, workspace, sign-in flow.
    m_library = new Library(this);
    m_workspace = new Workspace(this);
    const QVariant open = Paths::prefs().value("sidebarOpen");
    // Assigned to the field directly, since the setter would write the preference straight back. A
    // key never stored yields an invalid variant, whose toBool() is false; the type check keeps
    // the default instead of closing the sidebar.
    if (open.typeId() == QMetaType::Bool) m_sidebarOpen = open.toBool();
    const QVariant width = Paths::prefs().value("sidebarWidth");
    switch (width.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        m_sidebarWidth = width.toDouble();
        break;
    default:
        break;
    }
    m_auth = new AuthFlow(this);
}

// The library, workspace and sign-in flow have this object as parent, so QObject deletes them.
Store::~Store() = default;

bool Store::demoMode() { return qEnvironmentVariable("TAVLEN_DEMO") == "1"; }

QUrl Store::topUp() {
    static const QUrl url(QStringLiteral(TAVLEN_TOPUP_URL));
    return url;
}

// Also empty when the held account has no scope, so callers need just one test before building a
// scoped key.
std::optional<QString> Store::scope() const {
    if (!m_account) return std::nullopt;
    return m_account->scope;
}

// ---- Published fields ----------------------------------------------------

void Store::setPhase(Phase v) { m_phase = v; Q_EMIT phaseChanged(); }
// The scoped setters take their key from this account: a model set before the new account is
// assigned is stored under the old one's scope.
void Store::setAccount(std::optional<Account> v) { m_account = std::move(v); Q_EMIT accountChanged(); }
void Store::setModels(QList<ModelInfo> v) { m_models = std::move(v); Q_EMIT modelsChanged(); }

void Store::setModel(const QString& v) {
    m_model = v;
    Q_EMIT modelChanged();
    // The scope is read at the moment of the assignment; without one the
    // choice lives only in memory.
    if (const std::optional<QString> s = scope()) Paths::prefs().setValue("model." + *s, v);
}

void Store::setMode(ChatMode v) {
    m_mode = v;
    Q_EMIT modeChanged();
    if (const std::optional<QString> s = scope()) Paths::prefs().setValue("mode." + *s, ChatModes::rawValue(v));
}

void Store::setChats(QList<ChatMeta> v) { m_chats = std::move(v); Q_EMIT chatsChanged(); }

void Store::setSelection(std::optional<QString> v) {
    const std::optional<QString> previous = m_selection;
    m_selection = std::move(v);
    Q_EMIT selectionChanged();
    // Selecting the same chat again still signals but loads nothing.
    if (m_selection == previous) return;
    // The chat already held (as after a send that just created it) is not
    // loaded again.
    if (m_selection == currentId) return;
    // The load reads `selection` when it runs, so several selections in a row
    // load only the last one, and a new chat started at once loads nothing.
    QTimer::singleShot(0, this, [this] { openSelected(); });
}

void Store::openSelected() {
    // The pointer is passed as a parameter because a coroutine copies parameters into its frame,
    // while captures would die with this temporary lambda at the first suspension.
    [](QPointer<Store> self) -> QCoro::Task<void> {
        if (!self) co_return;
        co_await self->open(self->m_selection);
    }(this);
}

void Store::setMessages(QList<Message> v) { m_messages = std::move(v); Q_EMIT messagesChanged(); }
void Store::setRunning(bool v) { m_running = v; Q_EMIT runningChanged(); }
void Store::setError(std::optional<QString> v) { m_error = std::move(v); Q_EMIT errorChanged(); }
void Store::setSigningIn(bool v) { m_signingIn = v; Q_EMIT signingInChanged(); }
void Store::setPage(Page v) { m_page = v; Q_EMIT pageChanged(); }
void Store::setSubPage(const QString& v) { m_subPage = v; Q_EMIT subPageChanged(); }
void Store::setToast(std::optional<Toast> v) { m_toast = std::move(v); Q_EMIT toastChanged(); }
void Store::setAsk(std::optional<Ask> v) { m_ask = std::move(v); Q_EMIT askChanged(); }
void Store::setShowStudio(bool v) { m_showStudio = v; Q_EMIT showStudioChanged(); }
void Store::setShowTopUp(bool v) { m_showTopUp = v; Q_EMIT showTopUpChanged(); }
void Store::setShowImport(bool v) { m_showImport = v; Q_EMIT showImportChanged(); }
void Store::setShowHelp(bool v) { m_showHelp = v; Q_EMIT showHelpChanged(); }
void Store::setShowMenu(bool v) { m_showMenu = v; Q_EMIT showMenuChanged(); }

void Store::setSidebarOpen(bool v) {
    m_sidebarOpen = v;
    Q_EMIT sidebarOpenChanged();
    Paths::prefs().setValue("sidebarOpen", v);
}

void Store::setSidebarWidth(double v) {
    m_sidebarWidth = v;
    Q_EMIT sidebarWidthChanged();
    Paths::prefs().setValue("sidebarWidth", v);
}

void Store::setChatsOpen(bool v) {
    m_chatsOpen = v;
    Q_EMIT chatsOpenChanged();
    if (const std::optional<QString> s = scope()) Paths::prefs().setValue("chatsOpen." + *s, v);
}

void Store::setDraft(const QString& v) { m_draft = v; Q_EMIT draftChanged(); }
void Store::setAttachments(QList<Attachment> v) { m_attachments = std::move(v); Q_EMIT attachmentsChanged(); }
void Store::setFocusComposer(int v) { m_focusComposer = v; Q_EMIT focusComposerChanged(); }

// ---- Account change ------------------------------------------------------

void Store::forget() {
    if (task) task->cancel();  // the handle keeps the cancelled turn
    setChats({});
    setMessages({});
    raw.clear();
    // Must come before the selection is cleared: with both empty, setSelection returns early. In
    // the other order, leaving open chat "a" would compare empty with "a" and queue a load.
    currentId.reset();
    setSelection(std::nullopt);
    // Only the list goes. Calling setModel or setMode here would overwrite the stored choice of a
    // scope still held.
    setModels({});
    title.clear();
    setDraft({});
    setAttachments({});
    m_library->use(std::nullopt);
    m_workspace->use(std::nullopt);
    setPage(Page::code);
    setShowStudio(false);
    setShowHelp(false);
    setShowMenu(false);
}
