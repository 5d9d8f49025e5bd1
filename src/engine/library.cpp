#include "engine/library.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSaveFile>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <utility>

#include "service/paths.h"

namespace tavlen {

namespace {
const char* const kDemoPrompts[] = {"Логотип для кофейни", "Иконка приложения", "Баннер для лендинга",
                                    "Обложка подкаста",    "Стикер с котом",    "Постер концерта"};

constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

Library::DemoArtist& demoArtist() {
    static Library::DemoArtist artist;
    return artist;
}

// Writes `data` to `path` atomically, readable by the owner alone.
bool writePrivately(const QString& path, const QByteArray& data) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) return false;
    QFile::setPermissions(path, kOwnerFile);
    return true;
}

// Creates `path` and any missing parents, then makes it the owner's alone.
void makePrivateFolder(const QString& path) {
    QDir().mkpath(path);
    QFile::setPermissions(path, kOwnerFolder);
}

struct IndexRead {
    QList<Picture> list;
    int chats = 0;  // how many of them were made in a chat
    bool unreadable = false;
};

// Reads the index of `dir` (on the disk worker): the pictures whose file is a
// regular file of the folder itself, newest first. A link is not listed even
// under a picture's name: it would show a file from outside the folder.
IndexRead readIndex(const QString& dir) {
    IndexRead out;
    QList<Picture> list;
    QFile index(dir + "/index.json");
    if (index.open(QIODevice::ReadOnly)) {
        const QJsonDocument doc = QJsonDocument::fromJson(index.readAll());
        out.unreadable = !doc.isArray();
        const QJsonArray entries = doc.array();
        list.reserve(entries.size());
        for (const QJsonValue& v : entries) {
            const std::optional<Picture> p = Picture::from(v);
            if (!p) {
                list.clear();
                out.unreadable = true;
                break;
            }
            list << *p;
        }
    }
    if (list.isEmpty()) return out;
    // One listing of the folder instead of a look at every file by itself.
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Unsorted);
    const QSet<QString> regular(names.cbegin(), names.cend());
    out.list.reserve(list.size());
    for (const Picture& p : std::as_const(list)) {
        if (!Library::ownFileName(p.file) || !regular.contains(p.file)) continue;
        out.list << p;
        if (p.chatId) ++out.chats;
    }
    std::stable_sort(out.list.begin(), out.list.end(),
                     [](const Picture& a, const Picture& b) { return a.createdAt > b.createdAt; });
    return out;
}

// Writes `items` as the index of `dir` (on the disk worker), atomically: a
// program stopped at any moment leaves the old index or the new one.
// `asideFirst` keeps an index that could not be read under another name.
void writeIndex(const QString& dir, const QList<Picture>& items, bool asideFirst) {
    const QString path = dir + "/index.json";
    if (asideFirst) {
        const QString aside = path + ".bad-" + QString::number(QDateTime::currentMSecsSinceEpoch());
        if (QFile::exists(path) && !QFile::rename(path, aside)) return;
    }
    QJsonArray arr;
    for (const Picture& p : items) arr.append(p.json());
    writePrivately(path, QJsonDocument(arr).toJson(QJsonDocument::Compact));
}
}  // namespace

Library::Library(QObject* parent) : QObject(parent) {
    disk_.setMaxThreadCount(1);
}

Library::~Library() {
    finishDiskWork();
}

bool Library::finishDiskWork(int waitMs) {
    return disk_.waitForDone(waitMs);
}

void Library::setDemoArtist(DemoArtist artist) {
    demoArtist() = std::move(artist);
}

bool Library::ownFileName(const QString& file) {
    static const QRegularExpression own(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9_-]*\\.(png|jpg|webp)")));
    return own.match(file).hasMatch();
}

bool Library::validScope(const QString& scope) {
    // Anchored at both ends of the whole text (a "$" would let a trailing
    // line break through) and ASCII digits only: the scope becomes a folder name.
    static const QRegularExpression valid(QRegularExpression::anchoredPattern(QStringLiteral("[a-z]?[0-9]+")));
    return valid.match(scope).hasMatch();
}

void Library::setItems(QList<Picture> items, std::optional<int> chats) {
    items_ = std::move(items);
    if (!chats) {
        chats = 0;
        for (const Picture& p : std::as_const(items_)) *chats += p.chatId ? 1 : 0;
    }
    chatCount_ = *chats;
    Q_EMIT itemsChanged();
}

void Library::use(const std::optional<QString>& scope) {
    const quint64 generation = ++loadGeneration_;
    indexUnreadable_ = false;
    changedWhileLoading_ = false;
    if (!scope || !validScope(*scope)) {
        dir_.reset();
        loading_ = false;
        setItems({}, 0);
        Q_EMIT loadingChanged();
        return;
    }
    const QString root = Paths::dataDir() + "/library";
    makePrivateFolder(root);
    const QString dir = root + "/" + *scope;
    makePrivateFolder(dir);
    dir_ = dir;
    loading_ = true;
    setItems({}, 0);
    Q_EMIT loadingChanged();
    // A large index takes a while to read and check: the window goes on
    // meanwhile and shows that the library is loading.
    disk_.start([this, dir, generation] {
        IndexRead read = readIndex(dir);
        // `this` outlives the job (the destructor waits for the worker); the
        // answer is dropped if the object goes before it is delivered.
        QMetaObject::invokeMethod(
            this,
            [this, generation, read = std::move(read)]() mutable {
                loaded(generation, std::move(read.list), read.chats, read.unreadable);
            },
            Qt::QueuedConnection);
    });
}

void Library::loaded(quint64 generation, QList<Picture> list, int chats, bool unreadable) {
    // Another scope, demo mode or the library turned off came since.
    if (generation != loadGeneration_) return;
    indexUnreadable_ = unreadable;
    // Pictures added while the index was read stay first; without them the
    // list is taken as it came, a large one without a copy.
    if (!items_.isEmpty()) {
        QList<Picture> merged = items_;
        QSet<QString> added;
        for (const Picture& p : std::as_const(merged)) added.insert(p.id);
        chats = chatCount_;
        merged.reserve(merged.size() + list.size());
        for (Picture& p : list) {
            if (added.contains(p.id)) continue;
            chats += p.chatId ? 1 : 0;
            merged << std::move(p);
        }
        list = std::move(merged);
    }
    // An index may list one id twice (written by hand, or two indexes put
    // together): a later picture of an id met before takes an id of its own,
    // so the views, which keep each picture's state by id, show both and act
    // on the one chosen. The index keeps the new ids from its next write.
    QSet<QString> seen;
    seen.reserve(list.size());
    for (Picture& p : list) {
        if (!seen.contains(p.id))
            seen.insert(p.id);
        else
            p.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    }
    loading_ = false;
    setItems(std::move(list), chats);
    Q_EMIT loadingChanged();
    if (std::exchange(changedWhileLoading_, false)) save();
}

std::optional<QString> Library::url(const Picture& picture) const {
    if (dir_) {
        if (!ownFileName(picture.file)) return std::nullopt;
        return *dir_ + "/" + picture.file;
    }
    const auto it = demoFiles_.find(picture.file);
    if (it == demoFiles_.end()) return std::nullopt;
    return *it;
}

std::optional<Picture> Library::add(const QByteArray& data, const QString& type, const QString& prompt,
                                    const std::optional<QString>& chatId, const std::optional<QString>& chatTitle) {
    if (!dir_) return std::nullopt;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const QString ext = type == "image/jpeg" ? "jpg" : type == "image/webp" ? "webp" : "png";
    const QString file = id + "." + ext;
    if (!writePrivately(*dir_ + "/" + file, data)) return std::nullopt;
    const Picture picture{id, prompt, file, double(QDateTime::currentMSecsSinceEpoch()), chatId, chatTitle};
    QList<Picture> list = items_;
    list.prepend(picture);
    setItems(list, chatCount_ + (chatId ? 1 : 0));
    save();
    return picture;
}

void Library::remove(const Picture& picture) {
    remove(QList<Picture>{picture});
}

void Library::remove(const QList<Picture>& pictures) {
    QSet<QString> ids;
    ids.reserve(pictures.size());
    for (const Picture& p : pictures) ids.insert(p.id);
    QList<Picture> list = items_;
    int chats = chatCount_;
    list.removeIf([&](const Picture& p) {
        if (!ids.contains(p.id)) return false;
        chats -= p.chatId ? 1 : 0;
        return true;
    });
    setItems(std::move(list), chats);
    // A file goes with the last entry that names it: two entries of an index
    // may name one file, and the one left keeps it.
    QSet<QString> kept;
    for (const Picture& p : std::as_const(items_)) kept.insert(p.file);
    QList<Picture> going;
    for (const Picture& p : pictures)
        if (!kept.contains(p.file)) going << p;
    // Demonstration files are looked up here; the library's own are found
    // by the worker, which checks each name.
    QStringList demo;
    if (!dir_)
        for (const Picture& p : std::as_const(going))
            if (const std::optional<QString> path = url(p)) demo << *path;
    // The files go first and the index after them: stopped in between, the
    // old index names a few files that are gone, which reading leaves out.
    const bool write = dir_ && !loading_;
    if (dir_ && loading_) changedWhileLoading_ = true;
    const bool aside = write && std::exchange(indexUnreadable_, false);
    disk_.start([going, demo, write, aside, dir = dir_.value_or(QString()), items = items_] {
        for (const QString& f : demo) QFile::remove(f);
        if (!dir.isEmpty())
            for (const Picture& p : going)
                if (ownFileName(p.file)) QFile::remove(dir + "/" + p.file);
        if (write) writeIndex(dir, items, aside);
    });
}

void Library::save() {
    if (!dir_) return;
    // The index on disk is still being read: it is written once it is in.
    if (loading_) {
        changedWhileLoading_ = true;
        return;
    }
    const bool aside = std::exchange(indexUnreadable_, false);
    disk_.start([dir = *dir_, items = items_, aside] { writeIndex(dir, items, aside); });
}

QImage Library::plainDemo(int i) {
    static const QColor backgrounds[] = {QColor(0xFF, 0x2D, 0x36),
                                         QColor(0x18, 0x18, 0x1B),
                                         QColor::fromRgbF(0.85f, 0.85f, 0.85f),
                                         QColor::fromRgbF(0.12f, 0.12f, 0.14f),
                                         QColor(0xFF, 0x2D, 0x36, 178),
                                         QColor::fromRgbF(0.3f, 0.3f, 0.3f)};
    QImage image(kDemoSide, kDemoSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(image.rect(), backgrounds[std::clamp(i, 0, kDemoCount - 1)]);
    return image;
}

void Library::demo() {
    dir_.reset();
    indexUnreadable_ = false;
    changedWhileLoading_ = false;
    ++loadGeneration_;  // an index still being read is not wanted now
    loading_ = false;
    // A folder only this user can reach, not names of its own in the shared
    // temporary folder, where another user could have put something first.
    if (!demoDir_ || !demoDir_->isValid()) demoDir_ = std::make_shared<QTemporaryDir>();
    QList<Picture> list;
    for (int i = 0; i < kDemoCount; ++i) {
        const QString name = QString("tavlen-demo-%1.png").arg(i);
        demoFiles_.insert(name, demoDir_->filePath(name));
        list << Picture{
            QString("demo%1").arg(i), QString::fromUtf8(kDemoPrompts[i]), name, double(i), std::nullopt, std::nullopt};
    }
    setItems(list, 0);
    Q_EMIT loadingChanged();
    ++demoGeneration_;
    demoPending_ = true;
    if (!demoHeld_) drawDemoFilesSoon();
}

void Library::holdDemoFiles(bool held) {
    demoHeld_ = held;
    if (!held && demoPending_) drawDemoFilesSoon();
}

void Library::drawDemoFilesSoon() {
    const quint64 generation = demoGeneration_;
    QPointer<Library> self(this);
    QTimer::singleShot(0, this, [self, generation] {
        // A newer set, or a draw already done for this one, leaves nothing to do.
        if (!self || self->demoGeneration_ != generation || !self->demoPending_) return;
        self->demoPending_ = false;
        self->drawDemoFiles();
    });
}

void Library::drawDemoFiles() {
    // Drawn here, on the main thread, where the design's caches live; encoded
    // and written on a worker.
    struct Job {
        QImage image;
        QString path;
    };
    QList<Job> jobs;
    for (int i = 0; i < kDemoCount; ++i) {
        const QString name = QString("tavlen-demo-%1.png").arg(i);
        const QImage image = demoArtist() ? demoArtist()(i) : plainDemo(i);
        if (image.isNull()) continue;
        jobs.append({image, demoFiles_.value(name)});
    }
    auto* watcher = new QFutureWatcher<void>(this);
    demoWriting_ = true;
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        watcher->deleteLater();
        demoWriting_ = false;
        Q_EMIT filesChanged();
    });
    watcher->setFuture(QtConcurrent::run([jobs, keep = demoDir_] {
        for (const Job& job : jobs) {
            QByteArray png;
            {
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                if (!job.image.save(&buffer, "PNG")) continue;
            }
            writePrivately(job.path, png);  // a failed write still lists the picture
        }
    }));
}

}  // namespace tavlen
