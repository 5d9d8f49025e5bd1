#pragma once
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "model/tool_step.h"
#include "engine/workspace.h"
#include "model/ask.h"
#include "model/attachment.h"
#include "engine/cancel_flag.h"
#include "engine/choice_queue.h"
#include "engine/write_line.h"
#include "model/chat_mode.h"
#include "model/message.h"
#include "model/page.h"
#include "model/toast.h"
#include "engine/library.h"
#include "model/picture.h"
#include "service/account.h"
#include "service/chat_meta.h"
#include "service/json.h"
#include "service/model_info.h"
#include "state/balance_writes.h"

namespace tavlen {

struct ExportFile;

class AuthFlow;
class ChatSession;
class ExtRecord;
class KeySettingsRecord;
class KeysRecord;
class SecurityRecord;
class PaymentsRecord;
class DeletionRecord;
class MemoryRecord;
class ProvidersRecord;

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
    Phase phase() const { return phase_; }
    void setPhase(Phase v);
    const std::optional<Account>& account() const { return account_; }
    // The account and key a read or write was asked under: once either is
    // left, its reply is taken by no one.
    struct Under {
        quint64 era = 0;
        std::optional<qint64> key;
        bool operator==(const Under&) const = default;
    };
    Under under() const;
    // Between two accounts (`AccountGate::closed`) nothing asked is filed.
    bool left(const Under& asked) const;
    void setAccount(std::optional<Account> v);
    const QList<ModelInfo>& models() const { return models_; }
    void setModels(QList<ModelInfo> v);
    // Written to "model.<scope>" while an account with a scope is held.
    const QString& model() const { return model_; }
    void setModel(const QString& v);
    // Written to "mode.<scope>" while an account with a scope is held.
    ChatMode mode() const { return mode_; }
    void setMode(ChatMode v);
    Library& library() const { return *library_; }
    Workspace& workspace() const { return *workspace_; }
    const QList<ChatMeta>& chats() const { return chats_; }
    void setChats(QList<ChatMeta> v);
    // Setting a different chat id opens that chat (the selection rule).
    const std::optional<QString>& selection() const { return selection_; }
    void setSelection(std::optional<QString> v);
    const QList<Message>& messages() const { return messages_; }
    void setMessages(QList<Message> v);
    bool running() const { return running_; }
    void setRunning(bool v);
    const std::optional<QString>& error() const { return error_; }
    void setError(std::optional<QString> v);
    bool signingIn() const { return signingIn_; }
    void setSigningIn(bool v);
    Page page() const { return page_; }
    void setPage(Page v);
    const QString& subPage() const { return subPage_; }
    void setSubPage(const QString& v);
    const std::optional<Toast>& toast() const { return toast_; }
    void setToast(std::optional<Toast> v);
    const std::optional<Ask>& ask() const { return ask_; }
    void setAsk(std::optional<Ask> v);
    bool showStudio() const { return showStudio_; }
    void setShowStudio(bool v);
    bool showTopUp() const { return showTopUp_; }
    void setShowTopUp(bool v);
    bool showImport() const { return showImport_; }
    void setShowImport(bool v);
    bool showHelp() const { return showHelp_; }
    void setShowHelp(bool v);
    bool showMenu() const { return showMenu_; }
    void setShowMenu(bool v);
    // Written to "sidebarOpen".
    bool sidebarOpen() const { return sidebarOpen_; }
    void setSidebarOpen(bool v);
    // Written to "sidebarWidth" as it comes; bounding it is the caller's job.
    double sidebarWidth() const { return sidebarWidth_; }
    void setSidebarWidth(double v);
    // Written to "chatsOpen.<scope>" while an account with a scope is held.
    bool chatsOpen() const { return chatsOpen_; }
    void setChatsOpen(bool v);
    const QString& draft() const { return draft_; }
    void setDraft(const QString& v);
    const QList<Attachment>& attachments() const { return attachments_; }
    void setAttachments(QList<Attachment> v);
    // Each increase asks the composer to take the keyboard focus.
    int focusComposer() const { return focusComposer_; }
    void setFocusComposer(int v);

    // ---- Start-up, sign-in and account ------------------------------------
    // Chooses between the demo set, the sign-in screen and a signed-in
    // account; binds per-account state to the scope; loads models and chats.
    QCoro::Task<void> start();
    // Re-reads the account quietly; failures change nothing. A read asked
    // while a write that changes the balance was out, or before one was
    // sent (`balanceWrites`), keeps the balance shown: that write's own read
    // brings the balance.
    QCoro::Task<void> refreshBalance();
    // How one top-up key's redeeming ended: the tokens it brought, or why it
    // did not.
    struct Redeemed {
        QString key;
        double tokens = 0;
        std::exception_ptr failure;
    };
    // Redeems top-up keys one after another, each sent once the one before
    // has been answered, and reads the balance again after the last; `each`
    // hears how each key ended as it does. A key not sent yet when the
    // account is left is never sent, and nothing of it is told.
    QCoro::Task<void> redeem(QStringList keys, std::function<void(const Redeemed&)> each);
    const BalanceWrites& balanceWrites() const { return balanceWrites_; }
    // What the application runs each time it becomes active: while signed
    // in, the balance and then the chats list (nothing in demo mode).
    QCoro::Task<void> refreshOnActivation();
    // Web sign-in with a provider ("google", "github"); returns at once.
    void signIn(const QString& provider);
    // Sign-in with a service key; returns at once.
    void signInKey(const QString& key);
    // Ends the session and forgets the account; returns at once. The chats'
    // saves go out first (`settleSaves`); a call while a sign-out waits
    // starts no second one, it shows the wait again.
    void signOut();
    // True from a sign-out's start until it has happened.
    bool signingOut() const { return signingOut_; }
    // What leaves the account's credentials behind (or ends the program),
    // for the texts of the wait.
    enum class Leaving { signOut, switchKey, quit };
    // A change of account is a state, not a moment: from the ask of a
    // sign-out or of another key until the next account's page shows (the
    // sign-in screen after a sign-out), the window takes no work of either
    // account. The store refuses it, the window shows the change over
    // everything but the notices and the wait's question, and the client
    // lets nothing of the account left go after the request that ends it
    // (`AccountGate`). Empty while no change runs.
    const std::optional<Leaving>& changing() const { return changing_; }
    // Whether work of an account may start now: no change is under way, or
    // the next account is known and its window is being built.
    bool takesWork() const { return !changing_ || arrived_; }
    // The next account could not be read once the key was chosen: why. The
    // change stands, shown with a retry, until it can.
    const std::optional<QString>& changeFailure() const { return changeFailure_; }
    // Reads the next account again after `changeFailure`.
    void retryChange();
    // The wait of the change's saves is past its limit and its question was
    // put aside («Подождать»): the window, taking nothing else, offers the
    // question again (`askChangeWaitAgain`).
    bool changeWaitOverdue() const;
    void askChangeWaitAgain();
    // A change of key begins (the keys record's choice); its number, which
    // the steps below take.
    quint64 beginChange(Leaving leaving);
    // Whether the change numbered `change` is the one under way.
    bool changeCurrent(quint64 change) const { return changing_ && change == changes_; }
    // The request that ends the account goes next: every request of it still
    // out is aborted, and none but that one starts until the next account's
    // start (or a sign-in).
    void closeAccount();
    // The request that ended the account was answered: the next account's
    // window, read afresh. The change ends as its page shows.
    QCoro::Task<void> startNext(quint64 change);
    // The request failed and the account was not left: the change ends, and
    // the window is the account's again, read afresh (what was out of it was
    // aborted).
    void cancelChange(quint64 change);
    // Stops an answer still coming (as «Стоп» does), then ends once every
    // finished turn, that one's too, and every write of the user's choices
    // (`OpenWrites`) has reached the service under the account it was made
    // under, or once the user chose to go on without those still out (they
    // are dropped: none goes out afterwards, under any key). Leaving an
    // account (not quitting) then ends its era (`leaveAccountWrites`), so
    // nothing of it is shown to the next one either. While it waits
    // a notice says so; past `saveWaitLimitMs` the user is told which chats
    // and choices wait, by name, and asked whether to wait on.
    QCoro::Task<void> settleSaves(Leaving leaving);
    // Whether leaving now would lose something the user made: an answer is
    // still coming, or a chat's save or a choice's write is still on its way
    // to the service.
    bool unsent() const;
    // The quit's wait (`settleSaves(Leaving::quit)`); true when the program
    // may end: everything arrived, or the user chose to quit without it. A
    // choice the service refused meanwhile was told in a notice, which is
    // left on screen: false, and a second quit ends at once.
    QCoro::Task<bool> settleBeforeQuit();
    // Shows the quit's wait again, or asks again once it is overdue; false
    // when no quit waits.
    bool remindQuitWait();
    // How long `settleSaves` waits before it asks, in milliseconds: long
    // enough for a save on a slow line, short enough that a service that
    // stopped answering does not hold the user for minutes unawares.
    static constexpr int kSaveWaitLimitMs = 8000;
    int saveWaitLimitMs() const { return saveWaitLimitMs_; }
    void setSaveWaitLimitMs(int ms) { saveWaitLimitMs_ = std::max(0, ms); }
    QString userName() const;
    // The held account's scope, none without an account.
    std::optional<QString> scope() const;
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
    // Whether a rename of the chat has not had its reply yet.
    bool renaming(const QString& id) const { return renames_.open(id); }

    // ---- Choices on the settings page ---------------------------------------
    // They outlive the page, so a choice made there is sent even when it
    // goes. The key's prompt-cache mode: the newest of the taps made while a
    // save is out goes next; the end of each run is told in a notice.
    ChoiceQueue& cacheModes() const { return *cacheModes_; }
    // The key's settings and its own providers: each read and written in
    // one place, which the settings page asks and shows.
    KeySettingsRecord& keySettings() const { return *keySettings_; }
    ProvidersRecord& providers() const { return *providers_; }
    // What the service remembers about the user, read and written in one
    // place, which the memory card asks and shows.
    MemoryRecord& memory() const { return *memory_; }
    // The account's extension records, read and written in one place,
    // which every showing of the Extensions page asks and shows.
    ExtRecord& extensions() const { return *extensions_; }
    // The keys linked to the account and their actions, read and written in
    // one place, which the keys card asks and shows.
    KeysRecord& keys() const { return *keys_; }
    // The account's security report and the sessions signed in to it, read
    // and written in one place, which the security cards ask and show.
    SecurityRecord& security() const { return *security_; }
    // The payments of the key in use, read in one place, which the key in
    // use card asks and shows.
    PaymentsRecord& payments() const { return *payments_; }
    // The deletion of the account, asked for in one place, which the
    // delete-account card asks and shows.
    DeletionRecord& deletion() const { return *deletion_; }
    // Deletes on the service, then from the list; a refusal of the service
    // keeps the entry and shows a notice.
    void deleteChat(const QString& id);
    // Deletes every chat listed now, each as `deleteChat` does, then reads
    // the list again and tells in a notice how many went; returns at once.
    void deleteAllChats();
    // True while `deleteAllChats` runs.
    bool deletingAllChats() const { return deletingAll_; }
    // The copy of the account's data (the data card's download), read once
    // the chats' saves and the choices' writes made before it have reached
    // the service, so that it holds what the window shows. Fails as
    // `ExportFile::gather` does.
    QCoro::Task<ExportFile> exportData();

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
    void confirm(const QString& title, const std::optional<QString>& message, const QString& button, bool destructive,
                 std::function<void()> action);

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

    TaskHandle toastTask;  // the pending removal of the toast
    AuthFlow& auth() const { return *auth_; }

    // ---- The open chat ----------------------------------------------------
    // The chat engine, which holds the open chat and its running turn.
    ChatSession& session() const { return *session_; }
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
    // Loads a stored chat as the open chat.
    QCoro::Task<void> open(std::optional<QString> id);
    // True while the open chat's entries are being fetched; the chat takes
    // no message until they are here.
    bool chatLoading() const;
    // True when fetching the open chat failed (`chatLoadFailure` says why);
    // the chat takes no message until `reloadChat` succeeds.
    bool chatLoadFailed() const;
    QString chatLoadFailure() const;
    // Whether fetching the failed chat again can succeed.
    bool chatLoadRetryable() const;
    // Fetches the open chat again after a failed load.
    void reloadChat();
    // Makes a picture for the studio (inChat false) or inside the chat.
    void makePicture(const QString& prompt, const std::optional<QString>& aspect, bool inChat,
                     std::function<void(std::optional<Picture>, std::optional<QString>)> done = {});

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
    // chatLoading or chatLoadFailed changed.
    void chatLoadChanged();
    void signingOutChanged();
    // `changing` or `changeFailure` changed.
    void changingChanged();
    void deletingAllChatsChanged();

private:
    // Drops everything bound to the account (on sign-out or a change of scope).
    void forget();
    // Ends the account's era of writes (`OpenWrites::drop`): a write of it
    // not sent yet never is, a reply to one out, or to a read asked under
    // it, is taken by no one, and the lines and queues of the writes, and
    // the records they decided, hold nothing of it for the next account.
    // A change of key (`keyOnly`) keeps the account's sign-in profile: its
    // keys and its security report stay shown until they are read again.
    void leaveAccountWrites(bool keyOnly = false);
    enum class StartOutcome { signedIn, unauthorized, failed, other };
    // The body of start(); tells sign-in how the start ended.
    QCoro::Task<StartOutcome> startUp();
    QCoro::Task<void> runWebSignIn(QString provider);
    QCoro::Task<void> runKeySignIn(QString key);
    QCoro::Task<void> runSignOut();
    void setSigningOut(bool v);
    // One wait of `settleSaves`.
    struct SaveWait;
    // The notice of a wait, shown again on demand; the ask once it is overdue.
    void showSaveWait(SaveWait& wait);
    void askAboutSaves(const std::shared_ptr<SaveWait>& wait);
    // A chat's renames go to the service one after another; the title it
    // holds is the one shown again when the newest rename fails.
    using Renames = WriteLine<QString>;
    QCoro::Task<void> renameOnService(QString id, QString title, Renames::Turn turn);
    QCoro::Task<void> deleteOnService(QString id);
    // One chat deleted on the service and, once it is, from the list: a save
    // of it still out ends first and the one waiting is dropped. `left`:
    // the account changed meanwhile, and nothing was sent.
    struct ChatDeletion {
        bool left = false;
        std::exception_ptr failure;
    };
    QCoro::Task<ChatDeletion> deleteOne(QString id, bool general);
    QCoro::Task<void> deleteAllOnService(QList<ChatMeta> chats);
    // Ends once no chat's save and no choice's write is out or waiting.
    QCoro::Task<void> writesIn();
    void openSelected();
    // Prints "probe: error …" and hands the status to `exitHandler`.
    void probeFailed(const QString& diagnostic, const QString& text);
    void endProbe(int status);

    Phase phase_ = Phase::loading;
    std::optional<Account> account_;
    QList<ModelInfo> models_;
    QString model_ = "claude-sonnet-5-5";
    ChatMode mode_ = ChatMode::balanced;
    Library* library_ = nullptr;
    Workspace* workspace_ = nullptr;
    QList<ChatMeta> chats_;
    std::optional<QString> selection_;
    QList<Message> messages_;
    bool running_ = false;
    std::optional<QString> error_;
    bool signingIn_ = false;
    Page page_ = Page::code;
    QString subPage_;
    std::optional<Toast> toast_;
    std::optional<Ask> ask_;
    bool showStudio_ = false;
    bool showTopUp_ = false;
    bool showImport_ = false;
    bool showHelp_ = false;
    bool showMenu_ = false;
    bool sidebarOpen_ = true;
    double sidebarWidth_ = 256.0;
    bool chatsOpen_ = true;
    QString draft_;
    QList<Attachment> attachments_;
    int focusComposer_ = 0;
    AuthFlow* auth_ = nullptr;
    std::unique_ptr<ChatSession> session_;
    Renames renames_;
    // The chats deleted on the service this run: a list read before a
    // deletion ended may still hold them, and must not bring them back.
    QSet<QString> deletedChats_;
    bool deletingAll_ = false;
    bool signingOut_ = false;
    std::optional<Leaving> changing_;
    // The next account is known: its window, built now, reads what it shows.
    bool arrived_ = false;
    std::optional<QString> changeFailure_;
    // Counts the changes begun: a start that one began after stops.
    quint64 changes_ = 0;
    // Ends the change under way (if any) and tells.
    void endChange();
    int saveWaitLimitMs_ = kSaveWaitLimitMs;
    std::shared_ptr<SaveWait> saveWait_;  // the sign-out's wait, while it lasts
    std::shared_ptr<SaveWait> quitWait_;  // the quit's wait, while it lasts
    std::shared_ptr<SaveWait> lastWait_;  // the newest wait of any kind, while it lasts
    bool quitAbandoned_ = false;          // the last quit's wait was given up
    int failuresTold_ = 0;                // the failure notices shown so far
    // What a wait shows again when asked for again.
    void remind(const std::shared_ptr<SaveWait>& wait);
    // A notice that ended while a wait goes on gives the screen back to the
    // wait's own: the wait is never left unsaid.
    void showWaitAgain();
    ChoiceQueue* cacheModes_ = nullptr;
    KeySettingsRecord* keySettings_ = nullptr;
    ProvidersRecord* providers_ = nullptr;
    MemoryRecord* memory_ = nullptr;
    ExtRecord* extensions_ = nullptr;
    KeysRecord* keys_ = nullptr;
    SecurityRecord* security_ = nullptr;
    BalanceWrites balanceWrites_;
    PaymentsRecord* payments_ = nullptr;
    DeletionRecord* deletion_ = nullptr;
};

}  // namespace tavlen
