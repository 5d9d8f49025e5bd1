#include "engine/cancel_flag.h"

void CancelFlag::cancel() {
    if (m_cancelled) return;
    m_cancelled = true;
    Q_EMIT cancelled();
}
