#pragma once
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTextStream>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "agent/tool_step.h"
#include "agent/workspace.h"
#include "app/ask.h"
#include "app/attachment.h"
#include "app/cancel_flag.h"
#include "app/chat_mode.h"
#include "app/message.h"
#include "app/page.h"
#include "app/toast.h"
#include "library/library.h"
#include "library/picture.h"
#include "service/account.h"
#include "service/chat_meta.h"
#include "service/json.h"
#include "service/model_info.h"

class AuthFlow;

// The one central state object of the application. It lives on the main
// thread; every published field has a getter, a setter and a change signal
// that fires after each assignment (also when the value did not change, so
// the preference writers run exactly as often as the field is set).
class CancelFlag;

class Store : public QObject {
    Q_OBJECT
public:
    enum class Phase { loading, signedOut, signedIn };
    Q_ENUM(Phase)

    explicit Store(QObject* parent = nullptr);
    ~Store() override;

    // True exactly when TAVLEN_DEMO is "1".
    static bool demoMode();
    // The page where the user buys tokens for the balance.
    static QUrl topUp();

    // ---- Published fields -------------------------------------------------
    Phase phase() const { return m_phase; }
    void setPhase(Phase v);
    const std::optional<Account>& account() const { return m_account; }
    void setAccount(std::optional<Account> v);
    const QList<ModelInfo>& models() const { return m_models; }
    void setModels(QList<ModelInfo> v);
    // Written to "model.<scope>" while an account with a scope is held.
    const QString& model() const { return m_model; }
    void setModel(const QString& v);
    // Written to "mode.<scope>" while an account with a scope is held.
    ChatMode mode() const { return m_mode; }
    void setMode(ChatMode v);
    Library& library() const { return *m_library; }
    Workspace& workspace() const { return *m_workspace; }
    const QList<ChatMeta>& chats() const { return m_chats; }
    void setChats(QList<ChatMeta> v);
    // Setting a different chat id opens that chat (the selection rule).
    const std::optional<QString>& selection() const { return m_selection; }
    void setSelection(std::optional<QString> v);
    const QList<Message>& messages() const { return m_messages; }
    void setMessages(QList<Message> v);
    bool running() const { return m_running; }
    void setRunning(bool v);
    const std::optional<QString>& error() const { return m_error; }
    void setError(std::optional<QString> v);
    bool signingIn() const { return m_signingIn; }
    void setSigningIn(bool v);
    Page page() const { return m_page; }
    void setPage(Page v);
    const QString& subPage() const { return m_subPage; }
    void setSubPage(const QString& v);
    const std::optional<Toast>& toast() const { return m_toast; }
    void setToast(std::optional<Toast> v);
    const std::optional<Ask>& ask() const { return m_ask; }
    void setAsk(std::optional<Ask> v);
    bool showStudio() const { return m_showStudio; }
    void setShowStudio(bool v);
    bool showTopUp() const { return m_showTopUp; }
    void setShowTopUp(bool v);
    bool showImport() const { return m_showImport; }
    void setShowImport(bool v);
    bool showHelp() const { return m_showHelp; }
    void setShowHelp(bool v);
    bool showMenu() const { return m_showMenu; }
    void setShowMenu(bool v);
    // Written to "sidebarOpen".
    bool sidebarOpen() const { return m_sidebarOpen; }
    void setSidebarOpen(bool v);
    // Written to "sidebarWidth" as it comes; bounding it is the caller's job.
    double sidebarWidth() const { return m_sidebarWidth; }
    void setSidebarWidth(double v);
    // Written to "chatsOpen.<scope>" while an account with a scope is held.
    bool chatsOpen() const { return m_chatsOpen; }
    void setChatsOpen(bool v);
    const QString& draft() const { return m_draft; }
    void setDraft(const QString& v);
    const QList<Attachment>& attachments() const { return m_attachments; }
    void setAttachments(QList<Attachment> v);
    // Each increase asks the composer to take the keyboard focus.
    int focusComposer() const { return m_focusComposer; }
    void setFocusComposer(int v);

    // ---- Start-up, sign-in and account ------------------------------------
    // Chooses between the demo set, the sign-in screen and a signed-in
    // account; binds per-account state to the scope; loads models and chats.
    QCoro::Task<void> start();
    // Re-reads the account quietly; failures change nothing.
    QCoro::Task<void> refreshBalance();
    // What the application runs each time it becomes active: while signed
    // in, the balance and then the chats list (nothing in demo mode).
    QCoro::Task<void> refreshOnActivation();
    // Web sign-in with a provider ("google", "github"); returns at once.
    void signIn(const QString& provider);
    // Sign-in with a service key; returns at once.
    void signInKey(const QString& key);
    // Ends the session and forgets the account; returns at once.
    void signOut();
    QString userName() const;
    QString balanceShort() const;
    QString balanceText() const;

    // ---- Models -----------------------------------------------------------
    QCoro::Task<void> loadModels();
    // Chooses a model, shows the chat page and confirms with a notice.
    void useModel(const QString& id);
    std::optional<QString> modelProvider() const;
    QString modelName() const;
    bool modelLocked() const;

    // ---- Chats list -------------------------------------------------------
    // Replaces `chats` with the service's list, newest first; errors are dropped.
    QCoro::Task<void> loadChats();
    // Leaves the open chat (cancelling its turn) and shows an empty chat page.
    void newChat();
    // Shows the chat page and selects the chat; the selection opens it.
    void openChat(const QString& id);
    // Trims the title; empty does nothing. A refusal of the service puts the
    // previous title back and shows a notice.
    void rename(const QString& id, const QString& to);
    // Deletes on the service, then from the list; a refusal of the service
    // keeps the entry and shows a notice.
    void deleteChat(const QString& id);

    // ---- Session import ---------------------------------------------------
    // Reads session files (folders are searched), stores every chat they hold
    // on the service one at a time, reloads the list and opens the first chat
    // stored; reports in notices. Returns the number of chats stored.
    QCoro::Task<int> importSessions(QList<QUrl> urls);

    // ---- GitHub and connector sign-in -------------------------------------
    // Links GitHub ("github") or an extension's connector through the
    // service's OAuth flow; none for GitHub, the finish reply otherwise.
    QCoro::Task<std::optional<J>> connectOAuth(const QString& id);

    // ---- Notices, clipboard and navigation --------------------------------
    void notify(const QString& text, const std::optional<QString>& detail = std::nullopt, bool ok = true);
    void copy(const QString& text);
    void go(Page page);
    void go(Page page, const QString& sub);
    void confirm(const QString& title, const std::optional<QString>& message, const QString& button,
                 bool destructive, std::function<void()> action);

    // ---- Demo and probe ---------------------------------------------------
    // Fills the built-in demonstration set (TAVLEN_DEMO "1").
    void demo();
    // Streams one short answer and prints the two result lines; returns the
    // exit status (0 on success, 1 on error). Called by start() when
    // TAVLEN_PROBE is "1", which then hands the status to `exitHandler`.
    QCoro::Task<int> probe();
    // Where the probe writes its lines (standard output unless a test sets it).
    QTextStream* probeOut = nullptr;
    // What ends the process after a probe run (QCoreApplication::exit unless a
    // test sets it).
    std::function<void(int)> exitHandler;

    // ---- Open chat (private to the store's own operations) ----------------
    // Public only so the chat engine's files and the tests can reach them.
    QList<QJsonObject> raw;          // the open chat's stored entries, oldest first
    std::optional<QString> currentId;  // id of the open chat on the service
    double created = 0;              // creation time of the open chat, ms since 1970
    QString title;                   // title of the open chat
    TaskHandle task;                 // the running answer or in-chat picture
    TaskHandle toastTask;            // the pending removal of the toast
    AuthFlow& auth() const { return *m_auth; }

    // ======================================================================
    // Chat engine
    // (this section belongs to the chat engine; its members live in
    //  store_chat*.cpp and related files)
    // ======================================================================
    // Sends the draft and attachments as a user message and starts the answer.
    void send();
    // Cancels the running turn; it closes itself without a failed mark.
    void stop();
    // Takes a sent user message back into the composer.
    void edit(const QString& id);
    // Asks again for the last answer.
    void regenerate();
    // Adds files on disk to the composer. Each file's size is checked against
    // the limit of its kind before it is read; refused files are named in
    // `error`.
    void attach(const QList<QUrl>& urls);
    // Adds files already in memory (pasted or dropped data), by name.
    void attach(const QList<QPair<QString, QByteArray>>& files);
    // The system prompt of a plain answer.
    QString systemPrompt(const QString& memory) const;
    // The id of the open chat, creating it (and its list entry) when needed.
    QString ensureChat(const QString& titleFrom, double now);
    // Starts the answer to `raw` (plain or agent turn); returns at once.
    void answer(const QString& chat, double now);
    // Closes a turn and saves the open chat. A failed turn is marked failed
    // when it has neither text nor steps, or always with `markFailed`.
    void finish(const QString& chat, const QString& aid, const QString& answer, bool failed,
                const QList<ToolStep>& steps, const QList<QJsonObject>& wire, bool markFailed = false);
    // The message list of the next request, built from `raw`.
    QList<QJsonObject> wire() const;
    // The display message of a stored entry, or none.
    static std::optional<Message> display(const QJsonObject& entry, const QList<ModelInfo>& models);
    // The model's content blocks of a stored user entry.
    static QJsonArray blocks(const QJsonObject& entry);
    // Loads a stored chat into the open-chat fields.
    QCoro::Task<void> open(std::optional<QString> id);
    // Makes a picture for the studio (inChat false) or inside the chat.
    void makePicture(const QString& prompt, const std::optional<QString>& aspect, bool inChat,
                     std::function<void(std::optional<Picture>, std::optional<QString>)> done = {});
    // The agent turn of `answer` when a repository is open; returns at once.
    void agent(const QString& chat, double now);
    // Shows a streaming assistant message `aid` for `model`, stores its
    // placeholder and marks the store running; the flag cancels the turn.
    std::shared_ptr<CancelFlag> beginTurn(const QString& aid, const QString& model, double now);
    // Whole-chat saves, one at a time per chat (made on first use).
    std::shared_ptr<class ChatSaver> m_chatSaver;
    ChatSaver& chatSaver();
    // ======================================================================
    // End of chat engine
    // ======================================================================

Q_SIGNALS:
    void phaseChanged();
    void accountChanged();
    void modelsChanged();
    void modelChanged();
    void modeChanged();
    void chatsChanged();
    void selectionChanged();
    void messagesChanged();
    void runningChanged();
    void errorChanged();
    void signingInChanged();
    void pageChanged();
    void subPageChanged();
    void toastChanged();
    void askChanged();
    void showStudioChanged();
    void showTopUpChanged();
    void showImportChanged();
    void showHelpChanged();
    void showMenuChanged();
    void sidebarOpenChanged();
    void sidebarWidthChanged();
    void chatsOpenChanged();
    void draftChanged();
    void attachmentsChanged();
    void focusComposerChanged();

private:
    // Drops everything bound to the account (on sign-out or a change of scope).
    void forget();
    // The held account's scope, none without an account.
    std::optional<QString> scope() const;
    enum class StartOutcome { signedIn, unauthorized, failed, other };
    // The body of start(); tells sign-in how the start ended.
    QCoro::Task<StartOutcome> startUp();
    QCoro::Task<void> runWebSignIn(QString provider);
    QCoro::Task<void> runKeySignIn(QString key);
    QCoro::Task<void> runSignOut();
    QCoro::Task<void> renameOnService(QString id, QString title, QString previous);
    QCoro::Task<void> deleteOnService(QString id);
    void openSelected();
    // Prints "probe: error …" and hands the status to `exitHandler`.
    void probeFailed(const QString& diagnostic, const QString& text);
    void endProbe(int status);

    Phase m_phase = Phase::loading;
    std::optional<Account> m_account;
    QList<ModelInfo> m_models;
    QString m_model = "claude-sonnet-5-5";
    ChatMode m_mode = ChatMode::balanced;
    Library* m_library = nullptr;
    Workspace* m_workspace = nullptr;
    QList<ChatMeta> m_chats;
    std::optional<QString> m_selection;
    QList<Message> m_messages;
    bool m_running = false;
    std::optional<QString> m_error;
    bool m_signingIn = false;
    Page m_page = Page::code;
    QString m_subPage;
    std::optional<Toast> m_toast;
    std::optional<Ask> m_ask;
    bool m_showStudio = false;
    bool m_showTopUp = false;
    bool m_showImport = false;
    bool m_showHelp = false;
    bool m_showMenu = false;
    bool m_sidebarOpen = true;
    double m_sidebarWidth = 256.0;
    bool m_chatsOpen = true;
    QString m_draft;
    QList<Attachment> m_attachments;
    int m_focusComposer = 0;
    AuthFlow* m_auth = nullptr;
};
