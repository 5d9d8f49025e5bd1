#pragma once
#include <QString>
#include <exception>

namespace tavlen {

// The user text of any failure of a service call: the typed errors' own
// texts; anything else reads as the network failure it amounts to.
QString failureText(std::exception_ptr error);
// The failure's kind with its values, for diagnostics ("server(code: x, status: 502)").
QString failureDiagnostic(std::exception_ptr error);

}  // namespace tavlen
