#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QFile;
class QMimeData;

namespace tavlen {
class Store;

// How the composer turns dropped items and picked files into (name, bytes)
// pairs for Store::attach. A file's size is checked against the largest file
// of its kind that the attachments accept before anything is read, so a file
// that is too large is refused by name without being loaded; reading runs
// on a worker thread and the result is handed back on the main thread.
namespace DropIntake {

struct Read {
    enum class Outcome { ok, tooLarge, unreadable };
    QString name;
    QByteArray data;
    Outcome outcome = Outcome::unreadable;
};

// The largest file of the kind the file's head and name show: a PDF, a
// picture, or anything else (taken as text).
qint64 limitFor(QFile& file, const QString& name);
// Reads one file whole when it is within its limit. Safe on any thread.
Read readFile(const QString& path);

// What one drop carries: local file paths, or when it has none, the bytes of
// an image (taken as the drag source gives them, PNG-encoded when only a
// decoded picture is offered). Non-local addresses are passed over.
struct Dropped {
    QStringList paths;
    QByteArray image;  // empty when the drop carries files or no image
};
Dropped dropped(const QMimeData& mime);
// Whether a drag carries anything the composer takes.
bool acceptable(const QMimeData& mime);

// On the main thread: attaches what was read and names what was too large on
// the chat's error line, joined to any refusal of the same call.
void deliver(Store& store, const QList<Read>& reads);

// Reads each file on a worker thread and attaches it on its own as soon as it
// is read (a drop: one attach per item, in the order the reads finish).
void loadEach(Store& store, const QStringList& paths);
// Reads all files on a worker thread and attaches them in one call, in the
// order given (the file importer); unreadable files are skipped silently.
void loadAll(Store& store, const QStringList& paths);
// Posts the attach of dropped image bytes, named "image.png", to the main queue.
void postImage(Store& store, const QByteArray& bytes);

}  // namespace DropIntake

}  // namespace tavlen
