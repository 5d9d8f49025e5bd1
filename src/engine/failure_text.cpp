/*
 * Turns a caught exception into words by rethrowing it and sorting it by type: one function gives
 * the text for the user, the other a short line naming the kind and its values. Both need a
 * non-null exception pointer, as rethrowing a null one is undefined.
 */
#include "engine/failure_text.h"

#include "service/api.h"
#include "service/api_error.h"
#include "service/decoding_error.h"

namespace tavlen {

QString failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        return e.errorDescription();
    } catch (const ServerMessage& e) {
        return e.errorDescription();
    } catch (...) {
        return API::wrap(std::current_exception()).errorDescription();
    }
}

QString failureDiagnostic(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        switch (e.kind()) {
            case APIError::Kind::server:
                // An error without a code reads as nil here: status 502 alone gives server(code:
                // nil, status: 502).
                return QString("server(code: %1, status: %2)").arg(e.code().value_or("nil")).arg(e.status());
            case APIError::Kind::connection:
                return QString("connection(%1)").arg(e.connectionCode());
            case APIError::Kind::unauthorized:
                return "unauthorized";
            case APIError::Kind::network:
                return "network";
        }
        // Reached only if the kind holds a value outside the cases above.
        return "network";
    } catch (const ServerMessage& e) {
        return QString("serverMessage(code: %1, status: %2)").arg(e.code.value_or("nil")).arg(e.status);
    } catch (const DecodingError& e) {
        return QString("decoding(%1)").arg(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        return QString("error(%1)").arg(QString::fromUtf8(e.what()));
    } catch (...) {
        return "error";
    }
}

}  // namespace tavlen
