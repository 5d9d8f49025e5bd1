// The agent loop: rounds of a streamed answer with the agent's tools, every
// tool call run against the repository session, until the model answers
// without a call, the round limit is reached, a round fails or the turn is
// stopped.
#include <QJsonDocument>
#include <QPointer>
#include <algorithm>

#include "engine/agent_texts.h"
#include "engine/agent_tools.h"
#include "engine/back_off.h"
#include "engine/stream_wait.h"
#include "engine/unless_stopped.h"
#include "engine/chat_document.h"
#include "engine/failure_text.h"
#include "model/graphemes.h"
#include "engine/system_prompt.h"
#include "service/agent_stream.h"
#include "service/api.h"
#include "service/paced_show.h"
#include "service/stream.h"
#include "engine/chat_session.h"
#include "state/store.h"

namespace tavlen {

namespace {
constexpr int kLastRound = 39;  // 40 rounds, counted from 0
// Caps what a tool result keeps in the stored chat. The model still gets the uncut text through
// providerMessages during the turn.
constexpr qsizetype kStoredToolResult = 20000;

// One tool call as it streams in: the start event gives id and name, and json grows piece by
// piece, so it may be unparsable until the stream ends.
struct Call {
    QString id;
    QString name;
    QString json;
    // The place of the call's own step: ids come from the model and may
    // repeat within a round and across rounds.
    qsizetype step = -1;
};

// Reduces paths to their first component, once each and sorted: "src/a.cpp", "src/b.cpp" and
// "README.md" give "README.md", "src". A path without any component, such as "/", is kept as it
// is.
QStringList topLevel(const QStringList& paths) {
    QStringList top;
    for (const QString& p : paths) {
        const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        top.append(parts.isEmpty() ? p : parts.first());
    }
    top.removeDuplicates();
    std::sort(top.begin(), top.end());
    return top;
}

// Gives a tool_use block an object in every case: empty input reads as {}, and text that does not
// parse, or parses to something other than an object, becomes an empty object.
QJsonObject inputObject(const QString& json) {
    const QJsonDocument doc = QJsonDocument::fromJson((json.isEmpty() ? QStringLiteral("{}") : json).toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

// The state of one agent turn, kept alive by the shared pointer that ChatSession::agent hands to
// its coroutine. The session may be destroyed during an await, so it is held weakly and checked
// after each one.
class Turn {
public:
    Turn(QPointer<ChatSession> session, TaskHandle flag, QString chat, QString aid, QString model,
         QList<QJsonObject> history)
        : session(std::move(session)),
          flag(std::move(flag)),
          chat(std::move(chat)),
          aid(std::move(aid)),
          model(std::move(model)),
          providerMessages(std::move(history)) {}

    QCoro::Task<void> run();

private:
    QString answer() const { return texts.answer(); }

    // Copies the turn's texts and steps into the shown message.
    void show() {
        // After a switch to another chat the store's messages belong to that chat, so nothing is
        // written. The turn still collects its texts and steps for finish.
        if (!session || session->currentId() != chat) return;
        Store& s = session->store();
        QList<Message> list = s.messages();
        for (Message& m : list) {
            if (m.id != aid) continue;
            m.text = answer();
            m.steps = steps;
            s.setMessages(std::move(list));
            return;
        }
    }

    // Null when the call has no step in the list. The pointer goes into `steps`, so it must not be
    // kept over anything that appends to or resizes that list.
    ToolStep* step(const Call& c) { return c.step >= 0 && c.step < steps.size() ? &steps[c.step] : nullptr; }

    void close(bool failed) {
        // Calls left unrun after a stop still have running steps. They are closed as errors, so no
        // finished answer holds a step that seems to be in progress.
        for (ToolStep& s : steps)
            if (s.status == ToolStep::Status::running) s.status = ToolStep::Status::error;
        // Reads `session` unchecked: a caller must have tested it since its last await.
        session->finish(chat, aid, answer(), failed, steps, wire);
    }

    QPointer<ChatSession> session;
    TaskHandle flag;
    QString chat;
    QString aid;
    QString model;
    // The same rounds are recorded twice: here as content blocks for the next request, and in
    // `wire` as role/tool_calls messages that finish receives for the chat.
    QList<QJsonObject> providerMessages;
    QList<QJsonObject> wire;
    AgentTexts texts;
    QList<ToolStep> steps;
    // The round's calls in the order they started; a block index that starts
    // again begins a new call, and its input goes to the latest.
    QList<Call> calls;
    // Maps a stream block index to a position in `calls`, not in `steps`, which also holds the
    // steps of earlier rounds.
    QHash<int, qsizetype> callOfIndex;
};

QCoro::Task<void> Turn::run() {
    // Lives in the session's store, so it is valid just as long as the session. Each await below
    // is followed by a session check before this pointer is used again.
    Workspace* ws = &session->store().workspace();
    QCoro::Task<QString> asked = API::shared().memory();
    QCoro::Task<std::optional<QString>> fetched = unlessStopped(std::move(asked), flag);
    const std::optional<QString> fetchedMemory = co_await std::move(fetched);
    // No value leaves the memory empty and does not end the turn here. A stop is acted on at the
    // head of the attempt loop.
    const QString memory = fetchedMemory.value_or(QString());
    if (!session) co_return;
    // The agent reads the top level of the repository from the tree.
    if (ws->paths().isEmpty() && !flag->isCancelled()) {
        QCoro::Task<void> loading = ws->loadTree();
        QCoro::Task<bool> loaded = unlessStopped(std::move(loading), flag);
        co_await std::move(loaded);
        if (!session) co_return;
    }
    const std::optional<RepoSel> repo = ws->repo();
    if (!repo) {
        session->finish(chat, aid, QString(), true, {}, {});
        co_return;
    }
    // Built once before the first round, so later rounds send the same prompt even if a tool
    // changes the tree meanwhile.
    const QString system = AgentTools::systemPrompt(*repo, topLevel(ws->allPaths()), memory,
                                                    SystemPrompt::modeLine(session->store().mode()));
    // Has no end condition of its own: every way out is a co_return in the body, the round limit
    // included.
    for (int round = 0;; ++round) {
        texts.startRound();
        int attempt = 0;
        for (;;) {
            // A stopped turn asks for nothing more that costs the user.
            if (flag->isCancelled()) {
                close(false);
                co_return;
            }
            // A retry must not inherit calls or index mappings from the attempt before it.
            calls.clear();
            callOfIndex.clear();
            // Every step the attempt adds comes after this one, none of them run.
            const qsizetype roundSteps = steps.size();
            auto stream = API::shared().agentStream(model, system, providerMessages, AgentTools::definitions());
            PacedShow pace([this] { show(); });
            auto onEvent = [&](const AgentEvent& event) {
                // The session can go away while run() waits in the read, so each event checks it
                // before recording anything.
                if (!session) return false;
                switch (event.kind) {
                    case AgentEvent::Kind::text:
                        texts.add(event.text);
                        pace.request();
                        break;
                    case AgentEvent::Kind::toolStart:
                        // Every start is listed, a repeated block index included.
                        callOfIndex.insert(event.index, calls.size());
                        // steps.size() is read before the append below, so it is the index of the
                        // step about to be added. With two steps from earlier rounds, the first
                        // call here gets step 2 while its position in `calls` is 0.
                        calls.append(Call{event.id, event.name, QString(), steps.size()});
                        steps.append(ToolStep{event.id, event.name, QString(), ToolStep::Status::running, std::nullopt,
                                              std::nullopt, std::nullopt});
                        pace.request();
                        break;
                    case AgentEvent::Kind::toolInput: {
                        auto it = callOfIndex.constFind(event.index);
                        // Input for a block index that never started has no call to belong to and
                        // is dropped.
                        if (it != callOfIndex.cend()) calls[*it].json += event.json;
                        break;
                    }
                    case AgentEvent::Kind::stop:
                        break;
                }
                return true;
            };
            auto reading = readStream<AgentEvent>(stream, flag, onEvent);
            const StreamEnd end = co_await std::move(reading);
            const std::exception_ptr failure = end.failure;
            if (!session) co_return;
            // What the last frame left unshown shows now, before the round's steps run.
            pace.flush();
            if (!failure) {
                // A stop can also end the stream without a failure. The turn then closes with the
                // text it has and without an error mark, and the round's calls are not run.
                if (flag->isCancelled()) {
                    close(false);
                    co_return;
                }
                break;
            }
            // The round failed: what it showed goes away, and only that.
            const bool said = texts.roundSaid();
            if (!said) texts.dropRound();
            steps.resize(roundSteps);
            std::optional<APIError> error;
            try {
                std::rethrow_exception(failure);
            } catch (const APIError& e) {
                error = e;
            } catch (...) {
            }
            // Retries just while the round has produced neither text nor calls, so nothing already
            // shown is produced twice. Attempts 0, 1 and 2 may each be followed by another, which
            // makes at most four requests a round.
            if (!said && calls.isEmpty() && attempt < 3 && !flag->isCancelled() && error &&
                error->retryable()) {
                // Clears the dropped round from the message before the wait, not after it.
                show();
                co_await backOff(retryDelaysMs[attempt], flag);
                if (!session) co_return;
                ++attempt;
                texts.startRound();
                continue;
            }
            show();
            const bool cancelled = flag->isCancelled();
            if (!cancelled) {
                // The error line belongs to the open chat, so it is set just while this turn's
                // chat is open. Being signed out concerns the whole app and is set whichever chat
                // is open.
                if (session->currentId() == chat) session->store().setError(failureText(failure));
                if (error && error->isUnauthorized()) session->store().setPhase(Store::Phase::signedOut);
            }
            close(!cancelled);
            co_return;
        }

        // End of the round.
        const QString roundText = texts.round();
        const QList<Call> roundCalls = calls;
        QJsonObject assistantWire{{"role", "assistant"}, {"content", roundText}};
        QJsonArray blocks;
        // Blank text gets no block, while assistantWire keeps the text as it came. A round with
        // blank text and no calls therefore adds nothing to providerMessages.
        if (!roundText.trimmed().isEmpty()) blocks.append(QJsonObject{{"type", "text"}, {"text", roundText}});
        if (!roundCalls.isEmpty()) {
            QJsonArray toolCalls;
            for (const Call& c : roundCalls) {
                // Here the arguments stay the raw string, while the block below needs a parsed
                // object. Cut-off input such as {"path": is kept literally here and becomes {}
                // there.
                toolCalls.append(QJsonObject{
                    {"id", c.id},
                    {"type", "function"},
                    {"function",
                     QJsonObject{{"name", c.name}, {"arguments", c.json.isEmpty() ? QStringLiteral("{}") : c.json}}}});
                blocks.append(
                    QJsonObject{{"type", "tool_use"}, {"id", c.id}, {"name", c.name}, {"input", inputObject(c.json)}});
            }
            assistantWire.insert("tool_calls", toolCalls);
        }
        wire.append(assistantWire);
        if (!blocks.isEmpty()) providerMessages.append(QJsonObject{{"role", "assistant"}, {"content", blocks}});
        if (roundCalls.isEmpty()) {
            close(false);
            co_return;
        }

        QJsonArray results;
        for (const Call& c : roundCalls) {
            // Arguments and label are shown before the tool runs, so the user sees what is in
            // progress.
            if (ToolStep* s = step(c)) {
                s->args = c.json;
                s->label = AgentTools::label(c.name, c.json);
                show();
            }
            // Calls run one after another in the order they started, so a later call sees the
            // changes an earlier one made to the workspace.
            const AgentTools::Outcome outcome = co_await AgentTools::run(c.name, c.json, *ws);
            if (!session) co_return;
            if (ToolStep* s = step(c)) {
                s->status = outcome.isError ? ToolStep::Status::error : ToolStep::Status::done;
                s->output = outcome.text;
                s->diff = outcome.diff;
                // The outcome's label replaces the one derived from the arguments; without one,
                // the earlier label stays.
                if (outcome.label) s->label = outcome.label;
                show();
            }
            // The id ties the result to its tool_use block. Empty output is sent as "(empty)",
            // while the stored copy below stays empty.
            results.append(QJsonObject{{"type", "tool_result"},
                                       {"tool_use_id", c.id},
                                       {"content", outcome.text.isEmpty() ? QStringLiteral("(empty)") : outcome.text},
                                       {"is_error", outcome.isError}});
            wire.append(QJsonObject{{"role", "tool"},
                                    {"tool_call_id", c.id},
                                    {"content", Graphemes::prefix(outcome.text, kStoredToolResult)}});
            // Checked after the result is recorded, so a tool that has run keeps its outcome. The
            // calls after it are skipped, and close() marks their steps as errors.
            if (flag->isCancelled()) break;
        }
        providerMessages.append(QJsonObject{{"role", "user"}, {"content", results}});
        // In round 39 the tools still run and their results are kept, but no further request
        // follows. The turn closes as done, not as failed.
        if (flag->isCancelled() || round == kLastRound) {
            close(false);
            co_return;
        }
    }
}
}  // namespace

void ChatSession::agent(const QString& chat, double now) {
    // Taken before beginTurn appends the placeholder, so the history does not end with this turn's
    // own empty answer.
    const QList<QJsonObject> history = wire();
    const QString aid = ChatDocument::newId();
    const QString turnModel = store_.model();
    auto flag = beginTurn(aid, turnModel, now);
    // The turn is a parameter, not a capture: parameters are copied into the coroutine's frame and
    // live until it ends, while captures would die with this temporary lambda at its first
    // suspension.
    [](std::shared_ptr<Turn> turn) -> QCoro::Task<void> {
        co_await turn->run();
    }(std::make_shared<Turn>(this, flag, chat, aid, turnModel, history));
}

}  // namespace tavlen
