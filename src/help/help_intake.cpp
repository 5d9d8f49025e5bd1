#include "help/help_intake.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include "engine/attachment_intake.h"
#include "help/help_chat.h"

namespace tavlen {

namespace HelpIntake {

std::optional<Attachment> readLocal(const QString& path, const QString& name) {
    // Opening a pipe or a device would block or never end; only regular
    // files are read, and those only within their kind's limit.
    const QFileInfo info(path);
    if (!info.isFile()) return std::nullopt;
    return AttachmentIntake::fromFile(info.absoluteFilePath(), name);
}

QStringList localFiles(const QMimeData& mime) {
    QStringList out;
    for (const QUrl& url : mime.urls())
        if (url.isLocalFile()) out << url.toLocalFile();
    return out;
}

void addPicked(QPointer<HelpChat> chat, const QStringList& paths) {
    [](QPointer<HelpChat> target, QStringList files) -> QCoro::Task<void> {
        auto work = [files] {
            QList<std::optional<Attachment>> out;
            for (qsizetype i = 0; i < files.size() && i < kPickLimit; ++i) {
                std::optional<Attachment> a = readLocal(files[i], QStringLiteral("screenshot-%1.jpg").arg(i + 1));
                // A PDF keeps its own name: it is no screenshot.
                if (a && a->kind == Attachment::Kind::pdf) a->name = QFileInfo(files[i]).fileName();
                out << a;
            }
            return out;
        };
        QFuture<QList<std::optional<Attachment>>> future = QtConcurrent::run(work);
        const QList<std::optional<Attachment>> reads = co_await future;
        if (!target) co_return;
        for (const std::optional<Attachment>& a : reads)
            if (a && a->kind != Attachment::Kind::text) target->addFile(*a);
    }(chat, paths);
}

void addDropped(QPointer<HelpChat> chat, const QStringList& paths) {
    // One drop is read as one batch and taken in its own order, so the
    // files kept under the limit are the first ones dropped, whichever read
    // finishes first.
    [](QPointer<HelpChat> target, QStringList files) -> QCoro::Task<void> {
        QFuture<QList<std::optional<Attachment>>> future = QtConcurrent::run([files] {
            QList<std::optional<Attachment>> out;
            int kept = 0;
            for (qsizetype i = 0; i < files.size() && kept < kDropLimit; ++i) {
                std::optional<Attachment> a = readLocal(files[i], QFileInfo(files[i]).fileName());
                if (a && a->kind != Attachment::Kind::text) ++kept;
                out << a;
            }
            return out;
        });
        const QList<std::optional<Attachment>> reads = co_await future;
        if (!target) co_return;
        for (const std::optional<Attachment>& a : reads)
            if (a && a->kind != Attachment::Kind::text && target->files().size() < kDropLimit) target->addFile(*a);
    }(chat, paths);
}

}  // namespace HelpIntake

}  // namespace tavlen
