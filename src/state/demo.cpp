/*
 * Fills the store with a ready-made account, library, chat list and conversation, then marks it
 * signed in. Environment variables pick the page or panel shown, add a picture exchange, put an
 * agent conversation and its workspace in place, or empty the open chat. Order matters, because
 * each later step overwrites what an earlier one set: the messages may be set up to three times,
 * and the last call decides.
 */
#include <QDateTime>

#include "engine/chat_session.h"
#include "engine/demo_agent_run.h"
#include "engine/demo_data.h"
#include "service/clock.h"
#include "service/decoding_error.h"
#include "state/store.h"

namespace tavlen {

void Store::demo() {
    const double now = double(Clock::now().toMSecsSinceEpoch());
    // An account that fails to decode leaves none set, yet the rest is still filled in and the
    // phase still ends as signed in.
    try {
        setAccount(Account::decode(DemoData::accountJson()));
    } catch (const std::exception&) {
        setAccount(std::nullopt);
    }
    library_->demo();

    if (qEnvironmentVariableIsSet("TAVLEN_TAB")) {
        const QString tab = qEnvironmentVariable("TAVLEN_TAB");
        if (tab == "menu")
            setShowMenu(true);
        else if (tab == "help")
            setShowHelp(true);
        else if (tab == "studio")
            setShowStudio(true);
        else if (tab == "rail")
            setSidebarOpen(false);
        else if (const std::optional<Page> page = Pages::fromRaw(tab)) {
            // The sub-page is read only when the value names a page; an unknown value changes
            // nothing.
            setPage(*page);
            setSubPage(qEnvironmentVariable(DemoData::kSubVar));
        }
    }

    setModels(DemoData::models());
    setModel("claude-sonnet-5-5");
    setChats(DemoData::chats(now));
    // The open chat is named first, so selecting it opens nothing.
    for (const ChatMeta& c : chats_)
        if (c.id == u"d0") session_->hold(c.id, {}, c.title, c.createdAt.value_or(now));
    setSelection(QStringLiteral("d0"));
    QList<Message> messages = DemoData::conversation();
    if (qEnvironmentVariable("TAVLEN_PICTURE") == "1") messages << DemoData::pictureExchange();
    setMessages(messages);

    // Both agent branches replace the whole conversation, so the picture exchange added above does
    // not survive them.
    if (qEnvironmentVariable(DemoData::kAgentVar) == "1") {
        workspace_->setConnected(true);
        workspace_->setLogin(DemoData::agentLogin());
        workspace_->setRepo(RepoSel{DemoData::agentOwner(), DemoData::agentRepoName(), "main", "main"});
        workspace_->setChanges({DemoData::agentChange()});
        workspace_->setPaths({"README.md", "package.json", "src/greet.ts", "src/index.ts"});
        workspace_->setProposal(Proposal{DemoData::agentCommitMessage(), QString()});
        setMessages(DemoData::agentConversation());
    } else if (qEnvironmentVariable(DemoData::kAgentVar) == DemoAgentRun::kValue) {
        workspace_->setConnected(true);
        workspace_->setLogin(DemoData::agentLogin());
        workspace_->setRepo(DemoAgentRun::repo());
        workspace_->setChanges(DemoAgentRun::changes());
        workspace_->setProposal(DemoAgentRun::proposal());
        setMessages(DemoAgentRun::conversation());
    }

    // Comes after the agent branches, so it empties their messages too, while the workspace keeps
    // what they set.
    if (qEnvironmentVariable(DemoData::kEmptyVar) == "1") {
        setMessages({});
        session_->hold(std::nullopt, {});
        setSelection(std::nullopt);
    }

    setPhase(Phase::signedIn);
}

}  // namespace tavlen
