// The copy of the account's data that the data card offers to save.
#include <QPointer>

#include "engine/chat_session.h"
#include "engine/export_file.h"
#include "engine/next_signal.h"
#include "engine/open_writes.h"
#include "service/api.h"
#include "state/store.h"

namespace tavlen {

QCoro::Task<void> Store::writesIn() {
    QPointer<Store> self(this);
    for (;;) {
        if (!self) co_return;
        if (!session_->savingChats().isEmpty()) {
            QCoro::Task<void> saves = session_->finishSaves();
            co_await std::move(saves);
        } else if (OpenWrites::instance().count() > 0) {
            QCoro::Task<void> drained = nextSignal(&OpenWrites::instance(), &OpenWrites::drained);
            co_await std::move(drained);
        } else {
            co_return;
        }
    }
}

QCoro::Task<ExportFile> Store::exportData() {
    // The service may still hold a chat without its last turns, or a choice
    // as it was before the user changed it: those reach it first.
    QCoro::Task<void> writes = writesIn();
    co_await std::move(writes);
    QCoro::Task<ExportFile> gathered = ExportFile::gather(API::shared());
    co_return co_await std::move(gathered);
}

}  // namespace tavlen
