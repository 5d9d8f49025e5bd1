#pragma once
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "engine/cancel_flag.h"
#include "model/picture.h"
#include "model/tool_step.h"
#include "service/transfer.h"

namespace tavlen {

class Store;
class ChatSaver;

// The chat engine: the open chat in the form in which the service stores it,
// the turn that runs in it and the queue of its saves. The store owns one
// session and forwards its chat operations to it; the session writes the
// store's published fields (messages, running, error, chats, selection) as
// the turn goes.
class ChatSession : public QObject {
    Q_OBJECT
public:
    // Whether the open chat's entries are here. A chat being fetched, or
    // whose fetch failed, takes no turn and is never saved: its stored
    // history must not be replaced by a partial one.
    enum class Load { ready, loading, failed };
    Q_ENUM(Load)

    explicit ChatSession(Store& store);
    ~ChatSession() override;

    // ---- The open chat -----------------------------------------------------
    // Its stored entries, oldest first.
    const QList<QJsonObject>& rawEntries() const { return raw_; }
    // Its id on the service; none before the first send of a new chat.
    const std::optional<QString>& currentId() const { return currentId_; }
    // Its creation time, ms since 1970.
    double created() const { return created_; }
    const QString& title() const { return title_; }
    // The handle of the running answer or in-chat picture.
    const TaskHandle& task() const { return task_; }
    Load load() const { return load_; }
    // Why the open chat's load failed, and whether fetching it again can
    // succeed (a chat whose id the service cannot take never loads).
    const QString& loadFailure() const { return loadFailure_; }
    bool loadRetryable() const { return loadRetryable_; }
    // True while a save of `chat` is under way or waiting.
    bool saving(const QString& chat) const;
    // The chats whose last turn has not reached the service yet.
    QStringList savingChats() const;

    // Noted as the chats list is asked for: a chat created or written to
    // here since, or whose service copy was behind this window's then (a
    // save under way or waiting, or the open chat not yet stored), may be
    // missing from the list or listed as it was; `decided` tells those, and
    // the window keeps its own entry for them.
    struct Asked {
        quint64 mark = 0;
        QSet<QString> open;
    };
    Asked ask() const;
    bool decided(const Asked& asked, const QString& chat) const;

    // Holds a chat whose entries are already known (built-in data, or a
    // chat prepared by the caller) as the open one, without fetching it.
    void hold(std::optional<QString> id, QList<QJsonObject> entries, QString title = {}, double created = 0);
    // Keeps `flag` as the running work's handle, so that stop, opening
    // another chat, a new chat and a change of account cancel it.
    void track(TaskHandle flag);

    // ---- Operations (the store's forward here) -----------------------------
    void send();
    void stop();
    // Whether a turn runs (from its start until `finish` has closed it and
    // taken its save), in the open chat or in one the user has left.
    bool turnRunning() const { return turnClosed_ && !turnClosed_->isCancelled(); }
    // The chat the running turn belongs to.
    const QString& turnChat() const { return turnChat_; }
    // Stops the running turn as «Стоп» does and ends once it is closed, its
    // save taken: a leave runs it, so the turn reaches the service under the
    // account it was made under before the account goes.
    QCoro::Task<void> stopTurn();
    void edit(const QString& id);
    void regenerate();
    // A picture made as a turn of the open chat.
    void makePicture(const QString& prompt, const std::optional<QString>& aspect);
    // Fetches a stored chat and makes it the open one.
    QCoro::Task<void> open(std::optional<QString> id);
    // Fetches the open chat again after its load failed.
    void reload();
    // Lets go of the open chat (stopping its turn, which is still saved to
    // it): a new chat follows.
    void leave();
    // Lets go of everything bound to the account: the open chat, a turn still
    // running (a leave has stopped and saved it before) and every save not
    // yet sent.
    void forget();
    // The open chat's title, and the saves of the chat taken or waiting,
    // follow a rename; with `onlyFrom`, only while the title is still that
    // text.
    void retitle(const QString& chat, const QString& to, const std::optional<QString>& onlyFrom = std::nullopt);

    // ---- The turn machinery ------------------------------------------------
    // The system prompt of a plain answer.
    QString systemPrompt(const QString& memory) const;
    // The id of the open chat, creating it (and its list entry) when needed.
    QString ensureChat(const QString& titleFrom, double now);
    // The message list of the next request, built from the entries.
    QList<QJsonObject> wire() const;
    // Closes a turn and saves its chat. A failed turn is marked failed when
    // it has neither text nor steps. A long answer's entry is made on a
    // worker; the turn runs until it is in the chat and its save is taken.
    void finish(const QString& chat, const QString& aid, const QString& answer, bool failed,
                const QList<ToolStep>& steps, const QList<QJsonObject>& wire);
    // The chat is being deleted: a turn running in it is stopped and closed,
    // its waiting save is dropped, and this ends when the one under way has
    // ended, so none lands after the deletion.
    QCoro::Task<void> deleting(QString chat);
    // Ends when every save under way or waiting has gone out: a sign-out or
    // a change of account runs it before the credentials go.
    QCoro::Task<void> finishSaves();
    // Lets go of every save not yet sent, when the user chose to leave the
    // account without them: none of them goes out afterwards.
    void dropSaves();
    Store& store() const { return store_; }
    // Called on the worker before a long answer's entry is made: tests hold
    // it there to act while the turn closes.
    static inline std::function<void()> beforeEntryMadeForTests;

Q_SIGNALS:
    void loadChanged();

private:
    // Starts the answer to the entries (plain or agent turn); returns at once.
    void answer(const QString& chat, double now);
    // The agent turn of `answer` when a repository is open; returns at once.
    void agent(const QString& chat, double now);
    // Shows a streaming assistant message `aid` for `model`, stores its
    // placeholder and marks the store running; the flag cancels the turn.
    std::shared_ptr<CancelFlag> beginTurn(const QString& aid, const QString& model, double now);
    // Makes `flag` the running turn's handle, in the account era of now.
    void openTurn(const TaskHandle& flag);
    // The in-chat picture turn, after its entries were prepared.
    static QCoro::Task<void> pictureTurn(QPointer<ChatSession> self, TaskHandle flag, QString prompt,
                                         std::optional<QString> aspect, QString chat, QString aid, QString chatTitle);
    // Links the answer entry `aid` of the turn's chat to a stored picture.
    void linkPicture(const QString& chat, const QString& aid, const QString& pictureId);
    // The turn's message in the open chat stops streaming and shows what came.
    void showClosed(const QString& chat, const QString& aid, const QString& answer, bool failedMark,
                    const QList<ToolStep>& steps);
    // Puts the turn's closed entry in its chat (the open one, or the one left
    // while the turn closed) through `closeEntry` and takes the chat's save,
    // in the account era `era` the turn began in.
    void keep(const QString& chat, const QString& aid, quint64 era,
              const std::function<void(QJsonObject&)>& closeEntry);
    // The running turn is stopped as «Стоп» stops it, before the open chat
    // is let go: its chat's entries are kept aside, and it closes and is
    // saved there.
    void stopLeaving();
    void clear();
    // Ends the transfer of a load still under way.
    void endLoad();
    // Whether a turn may start in the open chat now.
    bool canTakeTurn() const { return load_ == Load::ready; }
    void setLoad(Load v);
    // Notes why the load failed, then marks it failed.
    void failLoad(std::exception_ptr failure);
    // A chat was created or a save of it was taken.
    void noteWritten(const QString& chat);
    // The stored "messages" as they go back to the service: the entries in
    // their saved form with the foreign elements in their places.
    static QJsonArray stored(const QList<QJsonObject>& raw, const QList<QPair<qsizetype, QJsonValue>>& foreign);

    Store& store_;
    QList<QJsonObject> raw_;
    std::optional<QString> currentId_;
    double created_ = 0;
    QString title_;
    // Elements of the stored "messages" that are not entries, each with the
    // number of entries before it; they are written back where they were.
    QList<QPair<qsizetype, QJsonValue>> foreign_;
    TaskHandle task_;
    // Fired as `finish` closes the running turn.
    TaskHandle turnClosed_;
    // The account era the running turn began in: its save goes only in it.
    quint64 turnEra_ = 0;
    QString turnChat_;
    // The chat of a turn stopped because the user opened another one, as it
    // stood then, until the turn closes into it.
    struct LeftChat {
        QString id;
        QList<QJsonObject> raw;
        QList<QPair<qsizetype, QJsonValue>> foreign;
        QString title;
        double created = 0;
    };
    std::optional<LeftChat> left_;
    Load load_ = Load::ready;
    // The transfer of the chat being loaded, ended when the chat is left:
    // a body that never ends would otherwise grow until the time limit.
    QPointer<Transfer> loadTransfer_;
    // Counts the loads begun, so that one ended by a newer load of the same
    // chat tells nothing.
    quint64 loadGeneration_ = 0;
    QString loadFailure_;
    bool loadRetryable_ = true;
    std::unique_ptr<ChatSaver> saver_;
    // Counts the chats' writes (creations and saves taken), and the number
    // of each chat's newest.
    quint64 written_ = 0;
    QHash<QString, quint64> writtenAt_;
    // Chats created here that the service has not stored yet.
    QSet<QString> unstored_;
};

}  // namespace tavlen
