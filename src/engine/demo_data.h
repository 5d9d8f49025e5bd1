#pragma once
#include <QList>
#include <QString>

#include "model/change.h"
#include "model/tool_step.h"
#include "model/message.h"
#include "service/chat_meta.h"
#include "service/model_info.h"

namespace tavlen {

// The fixed contents of the demonstration mode.
namespace DemoData {

// Environment switches of the demo besides TAVLEN_DEMO, TAVLEN_TAB and
// TAVLEN_PICTURE: a finished agent run, an empty chat (and an empty account:
// no top-ups, keys, sessions or memory, see service/demo_api.cpp), and the
// section of the page chosen by TAVLEN_TAB.
inline constexpr const char* kAgentVar = "TAVLEN_AGENT";
inline constexpr const char* kEmptyVar = "TAVLEN_EMPTY";
// Figures near the top of what is shown, very long names and titles, the
// optional fields left out (see service/demo_api.cpp).
inline constexpr const char* kExtremeVar = "TAVLEN_EXTREME";
inline constexpr const char* kSubVar = "TAVLEN_SUB";

// The account reply, as the service would send it.
QByteArray accountJson();
QList<ModelInfo> models();
// Four chats, each an hour older than the one before.
QList<ChatMeta> chats(double nowMs);
// The question and the Markdown answer of the open chat "d0".
QList<Message> conversation();
// The picture exchange appended by TAVLEN_PICTURE.
QList<Message> pictureExchange();

// The agent run.
QString agentLogin();
QString agentOwner();
QString agentRepoName();
Change agentChange();
QString agentCommitMessage();
// The unified diff of the staged change.
QString agentDiff();
QList<Message> agentConversation();

}  // namespace DemoData

}  // namespace tavlen
