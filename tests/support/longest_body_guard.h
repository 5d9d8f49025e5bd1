#pragma once
// A test that lowers the shared client's body limit puts it back when it
// ends, so a test after it in the same process reads whole bodies again.
#include "service/api.h"

class LongestBodyGuard {
public:
    explicit LongestBodyGuard(tavlen::API& api = tavlen::API::shared()) : api_(api) {}
    ~LongestBodyGuard() { api_.setLongestBodyForTests(tavlen::API::longestBody); }
    LongestBodyGuard(const LongestBodyGuard&) = delete;
    LongestBodyGuard& operator=(const LongestBodyGuard&) = delete;

private:
    tavlen::API& api_;
};
