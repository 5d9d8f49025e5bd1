#pragma once
#include <QString>

namespace tavlen {

class HelpChat;

// What the help panel shows and answers in demo mode, without a network.
namespace HelpDemo {
// The assistant's answer to any question.
QString answer();
// Fills a new conversation with a finished exchange, when the demo asks for
// one (TAVLEN_SUB "chat"); leaves it empty otherwise.
void fill(HelpChat& chat);
}  // namespace HelpDemo

}  // namespace tavlen
