#pragma once
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

#include "model/picture.h"

namespace tavlen {

// The picture library: one folder per account scope with the picture files
// and an "index.json" that lists them, newest first. Off (no folder) until
// bound to a valid scope.
//
// The disk work that grows with the library (reading the index, writing it,
// removing files) runs on a worker of its own, one job after another in the
// order asked, so the window never waits for it and a later index is never
// overwritten by an earlier one. `items` changes at once on the main thread.
class Library : public QObject {
    Q_OBJECT
public:
    // Draws demonstration picture `i` (0…5), 360 by 360 pixels. Called on the
    // main thread; the window installs one that knows the design's colours.
    using DemoArtist = std::function<QImage(int i)>;
    static constexpr int kDemoCount = 6;
    static constexpr int kDemoSide = 360;

    explicit Library(QObject* parent = nullptr);
    // Waits for the disk work asked for, so the index on disk is whole.
    ~Library() override;

    QList<Picture> items() const { return items_; }
    // How many of `items` were made in a chat, kept as they change.
    int chatCount() const { return chatCount_; }
    std::optional<QString> dir() const { return dir_; }
    QHash<QString, QString> demoFiles() const { return demoFiles_; }
    // True from `use` with a valid scope until its index has been read.
    bool loading() const { return loading_; }

    // A scope like "u42" or "7" turns the library on for that scope's folder
    // and starts reading its index (`loading` until it is in); anything else
    // turns it off.
    void use(const std::optional<QString>& scope);
    // Where the picture's file lies (not checked for existence), or none.
    // Never a place outside the library's folder.
    std::optional<QString> url(const Picture& picture) const;
    // Stores the bytes under a new id and lists the picture first; none when
    // the library is off or the file could not be written.
    std::optional<Picture> add(const QByteArray& data, const QString& type, const QString& prompt,
                               const std::optional<QString>& chatId = std::nullopt,
                               const std::optional<QString>& chatTitle = std::nullopt);
    void remove(const Picture& picture);
    // Removes many pictures as one change: `items` changes once at once, and
    // the worker removes their files, then writes the index once. Stopped
    // half-way (the program killed), the index still parses and, read
    // again, lists exactly the pictures whose files remain.
    void remove(const QList<Picture>& pictures);
    // Waits up to `waitMs` (for as long as it takes when -1) for the disk
    // work asked for so far; true when all of it is done.
    bool finishDiskWork(int waitMs = -1);
    // Replaces the contents with six demonstration pictures "demo0".."demo5".
    // Their files are drawn a moment later, once the event loop turns, so
    // that the window is not kept waiting for them; `filesChanged` follows.
    void demo();
    // While held, demo() lists its pictures but their files wait for the
    // release: the window holds them over its first frame, which shows none.
    void holdDemoFiles(bool held);
    // Whether demonstration files are still to be drawn or written.
    bool demoFilesDue() const { return demoPending_ || demoWriting_; }

    // Whether `file` is a name this library itself gives: a bare name with
    // a picture extension, never a path or "." or "..".
    static bool ownFileName(const QString& file);
    // Whether `scope` names an account folder: an optional lower-case Latin
    // letter and ASCII digits, nothing before or after.
    static bool validScope(const QString& scope);

    static void setDemoArtist(DemoArtist artist);
    // The plain drawing used while no artist is installed.
    static QImage plainDemo(int i);

Q_SIGNALS:
    void itemsChanged();
    void loadingChanged();
    // Files were (re)written under names already listed: views drop what
    // they decoded of them.
    void filesChanged();

private:
    // Writes the index of `items` on the worker, after whatever it does now.
    void save();
    // `chats`: how many of them were made in a chat, when already known.
    void setItems(QList<Picture> items, std::optional<int> chats = std::nullopt);
    // The index read for `generation` is in.
    void loaded(quint64 generation, QList<Picture> list, int chats, bool unreadable);
    void drawDemoFiles();
    void drawDemoFilesSoon();

    QList<Picture> items_;
    int chatCount_ = 0;
    std::optional<QString> dir_;
    QHash<QString, QString> demoFiles_;
    std::shared_ptr<QTemporaryDir> demoDir_;
    // The index of this folder could not be read as a list of pictures; it
    // is moved aside before the next write replaces it.
    bool indexUnreadable_ = false;
    bool loading_ = false;
    // Pictures were added or removed while the index was being read: it is
    // written once the read is in.
    bool changedWhileLoading_ = false;
    quint64 loadGeneration_ = 0;
    quint64 demoGeneration_ = 0;
    bool demoHeld_ = false;
    // The current demo set's files are still to be drawn.
    bool demoPending_ = false;
    bool demoWriting_ = false;
    // One thread: the disk jobs run in the order they were asked for.
    QThreadPool disk_;
};

}  // namespace tavlen
