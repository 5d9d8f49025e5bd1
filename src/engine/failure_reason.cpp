#include "engine/failure_reason.h"

#include "engine/failure_text.h"
#include "service/api_error.h"
#include "service/decoding_error.h"
#include "service/translation.h"

namespace tavlen {

namespace {

// The status of a failure the service answered without words of its own;
// none when its text already says what happened.
std::optional<int> bareStatus(std::exception_ptr error) {
    const QString general = APIError::server(std::nullopt, 0).errorDescription();
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        if (e.isServer() && e.errorDescription() == general) return e.status();
    } catch (const ServerMessage& e) {
        if (e.errorDescription() == general) return e.status;
    } catch (const DecodingError&) {
        return 0;
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace

QString failureReason(std::exception_ptr error) {
    if (!error) return APIError::network().errorDescription();
    const std::optional<int> status = bareStatus(error);
    if (!status) return failureText(error);
    if (*status < 100) return L("The service's reply could not be read.");
    if (APIError::server(std::nullopt, *status).retryable())
        return L("The service failed with error {status}. Try again a little later.", {{"status", *status}});
    return L("The service refused the request with error {status}.", {{"status", *status}});
}

bool failureRetryable(std::exception_ptr error) {
    if (!error) return true;
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        return e.retryable();
    } catch (const ServerMessage& e) {
        return APIError::server(e.code, e.status).retryable();
    } catch (...) {
    }
    // Anything else is a transfer that did not end as it should.
    return true;
}

}  // namespace tavlen
