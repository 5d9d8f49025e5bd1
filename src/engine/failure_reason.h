#pragma once
#include <QString>
#include <exception>

namespace tavlen {

// Why a service call failed, said so that the user learns what happened:
// the service's own words where its reply carried any (a message, or a code
// with a text of its own), the connection's texts for a transfer that
// failed, and otherwise the status the service answered with. Never the
// general "could not answer" text, which speaks of an answer that was never
// asked for.
QString failureReason(std::exception_ptr error);

// Whether making the same call again can succeed: not for a request the
// service refused as it stands (an id it cannot take, a right the account
// lacks), nor for a session that ended.
bool failureRetryable(std::exception_ptr error);

}  // namespace tavlen
