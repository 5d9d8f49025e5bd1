#include "design/laid_parts.h"

namespace tavlen {

namespace {
// One list for each thread that lays text out (the window's): parts of
// documents made on a worker are never laid out there.
struct Laid {
    LaidPart* newest = nullptr;
    LaidPart* oldest = nullptr;
    qsizetype chars = 0;
};
thread_local Laid laid;
}  // namespace

LaidPart::~LaidPart() {
    unlink();
}

void LaidPart::unlink() {
    if (!listed_) return;
    (newer_ ? newer_->older_ : laid.newest) = older_;
    (older_ ? older_->newer_ : laid.oldest) = newer_;
    newer_ = older_ = nullptr;
    laid.chars -= chars_;
    listed_ = false;
}

void LaidPart::used(qsizetype chars) {
    unlink();
    chars_ = chars + kPerPart;
    older_ = laid.newest;
    if (laid.newest) laid.newest->newer_ = this;
    laid.newest = this;
    if (!laid.oldest) laid.oldest = this;
    laid.chars += chars_;
    listed_ = true;
    // The oldest go; the one just used stays whatever its length.
    while (laid.chars > kChars && laid.oldest != this) {
        LaidPart* old = laid.oldest;
        old->unlink();
        old->letGo();
    }
}

void LaidPart::dropped() {
    unlink();
}

qsizetype LaidPart::keptChars() {
    return laid.chars;
}

}  // namespace tavlen
