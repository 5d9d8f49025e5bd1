/*
 * Sets the flag before signalling, so slots already read isCancelled() as true.
 */
#include "engine/cancel_flag.h"

namespace tavlen {

void CancelFlag::cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    Q_EMIT cancelled();
}

}  // namespace tavlen
