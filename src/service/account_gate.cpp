#include "service/account_gate.h"

#include "service/transfer.h"

namespace tavlen {

namespace {
struct AccountEra {
    quint64 era = 1;
    bool closed = false;
};
AccountEra& gate() {
    static AccountEra g;
    return g;
}
}  // namespace

quint64 AccountGate::era() {
    return gate().era;
}

bool AccountGate::closed() {
    return gate().closed;
}

void AccountGate::close() {
    // Closed before anything is aborted: a reader woken by its abort that
    // asks again is refused, and what it files is of no era.
    ++gate().era;
    gate().closed = true;
    Transfer::abortAccountWork();
}

void AccountGate::open() {
    ++gate().era;
    gate().closed = false;
}

void AccountGate::next() {
    ++gate().era;
}

bool AccountGate::admits(const HttpRequest& request) {
    if (request.endsAccount) return true;
    if (gate().closed) return false;
    return !request.era || *request.era == gate().era;
}

void AccountGate::resetForTests() {
    open();
}

}  // namespace tavlen
