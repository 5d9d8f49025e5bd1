#pragma once
#include <QString>
#include <exception>

namespace tavlen {

// The user text of a failure of the repository session's work: a GitHub
// error's own message, else the service client's text of the failure.
QString agentFailureText(std::exception_ptr error);

}  // namespace tavlen
