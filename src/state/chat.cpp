// The store's chat operations: the composer's attachments here, everything
// that touches the open chat in the chat engine.
#include <QFileInfo>

#include "engine/attachment_intake.h"
#include "engine/chat_session.h"
#include "state/store.h"

namespace tavlen {

namespace {
// Names every refused file in one message. Callers pass a list with at least one name, since an
// empty one would leave a gap after the colon.
QString refusedText(const QStringList& names) {
    return QStringLiteral("Не удалось прикрепить: ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(". Подходят фото, PDF и текстовые файлы.");
}
}  // namespace

// No turn of either account starts while the account changes.
void Store::send() {
    if (changing_) return;
    session_->send();
}

// Not held back by `changing_`, unlike the calls that start a turn, so a running turn can still be
// ended while the account changes.
void Store::stop() {
    session_->stop();
}

void Store::edit(const QString& id) {
    if (changing_) return;
    session_->edit(id);
}

void Store::regenerate() {
    if (changing_) return;
    session_->regenerate();
}

QCoro::Task<void> Store::open(std::optional<QString> id) {
    return session_->open(std::move(id));
}

bool Store::chatLoading() const {
    return session_->load() == ChatSession::Load::loading;
}

bool Store::chatLoadFailed() const {
    return session_->load() == ChatSession::Load::failed;
}

QString Store::chatLoadFailure() const {
    return session_->loadFailure();
}

bool Store::chatLoadRetryable() const {
    return session_->loadRetryable();
}

void Store::reloadChat() {
    session_->reload();
}

// Works on a copy, so the attachments are set at most once per call and a refused file does not
// hold back the others. With three files of which the second is refused, the list grows by two and
// the error names the second.
void Store::attach(const QList<QPair<QString, QByteArray>>& files) {
    QList<Attachment> list = attachments_;
    QStringList refused;
    for (const auto& [name, data] : files) {
        if (auto a = AttachmentIntake::make(name, data))
            list.append(std::move(*a));
        else
            refused.append(name);
    }
    // The copy only ever grows, so an equal size means nothing was accepted and there is nothing
    // to set.
    if (list.size() != attachments_.size()) setAttachments(std::move(list));
    if (!refused.isEmpty()) setError(refusedText(refused));
}

void Store::attach(const QList<QUrl>& urls) {
    QList<Attachment> list = attachments_;
    QStringList refused;
    for (const QUrl& url : urls) {
        // A URL that is not local gives only its path; host and query are dropped before the file
        // is looked for.
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
        const QString name = QFileInfo(path).fileName();
        if (auto a = AttachmentIntake::fromFile(path, name))
            list.append(std::move(*a));
        else
            refused.append(name);
    }
    if (list.size() != attachments_.size()) setAttachments(std::move(list));
    if (!refused.isEmpty()) setError(refusedText(refused));
}

}  // namespace tavlen
