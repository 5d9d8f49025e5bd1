#pragma once
#include <QtGlobal>

namespace tavlen {

struct HttpRequest;

// The boundary between one account's requests and the next one's, for
// every request of the client.
//
// Each request is built in an era (`HttpRequest::era`, noted by
// `API::request`), and goes out only while that era lasts: a body built
// off the main thread, a request Qt queued behind busy connections, a
// redirect's next leg are all checked at the last step before the wire.
// Leaving an account closes the gate: the era moves on, every transfer of
// the client still unanswered (queued or being written) is aborted, and
// from then on nothing goes out but the request that ends the account
// (`HttpRequest::endsAccount`: the key chosen, the session ended). The
// next account's start, or a sign-in, opens the gate again in an era of
// its own, so nothing asked in between ever goes.
class AccountGate {
public:
    // The era now; it only grows.
    static quint64 era();
    static bool closed();
    // Ends the era and closes: every transfer still out is aborted before
    // this returns, and none but an account's ending request starts.
    static void close();
    // Opens for the next account (or a sign-in), in a new era.
    static void open();
    // Ends the era without closing: the account was dropped behind the
    // window's back, and what was built for it is not sent.
    static void next();
    // Whether `request` may go out now.
    static bool admits(const HttpRequest& request);
    // Open, in a new era: what a test left closed does not reach the next.
    static void resetForTests();
};

}  // namespace tavlen
