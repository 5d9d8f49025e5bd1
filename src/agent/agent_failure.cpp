/*
 * Rethrows the stored exception so that catch clauses can tell its type; a null pointer throws
 * nothing and reaches the last return.
 */
#include "agent/agent_failure.h"

#include "engine/failure_text.h"
#include "service/github_error.h"

namespace tavlen {

QString agentFailureText(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const GitHubError& e) {
        return e.errorDescription();
    } catch (...) {
        return failureText(std::current_exception());
    }
    return failureText(error);
}

}  // namespace tavlen
