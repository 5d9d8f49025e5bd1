#pragma once
// Lowers (or raises) the longest reply body a client reads for as long as the
// guard lives, and puts the usual bound back after: the shared client
// outlives the test that changed it.
//
//   LongestBodyGuard bound(2 << 20);   // the shared client reads 2 MB at most
#include "service/api.h"

class LongestBodyGuard {
public:
    explicit LongestBodyGuard(qsizetype bytes, tavlen::API& api = tavlen::API::shared()) : api_(api) {
        api_.setLongestBodyForTests(bytes);
    }
    ~LongestBodyGuard() { api_.setLongestBodyForTests(tavlen::API::longestBody); }
    LongestBodyGuard(const LongestBodyGuard&) = delete;
    LongestBodyGuard& operator=(const LongestBodyGuard&) = delete;

private:
    tavlen::API& api_;
};
