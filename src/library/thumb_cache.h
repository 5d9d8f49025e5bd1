#pragma once
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

namespace tavlen {

// Pictures decoded small for the grid: read off the main thread at the size
// they are shown (the reader scales while decoding, so a full-size picture
// is never held), kept in a bounded cache, and asked for again only when
// they fall out of it. Requests of a frame that has scrolled away are
// dropped before they start.
class ThumbCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kInFlight = 3;
    static constexpr qint64 kBudgetBytes = 96ll * 1024 * 1024;

    explicit ThumbCache(QObject* parent = nullptr);
    ~ThumbCache() override;

    // The picture at `path` filling a square of `side` pixels, or a null
    // image while it is being read (`ready` follows) or cannot be read.
    QImage image(const QString& path, int side);
    // Starts a new frame: what the previous one asked for and has not begun
    // to read is no longer wanted.
    void newFrame();
    // Forgets everything decoded so far (the files were rewritten).
    void clear();
    // Whether pictures asked for are still being read.
    bool busy() const { return !inFlight_.isEmpty() || !queue_.isEmpty(); }

    // The size a reader of `source` should decode to so that it covers a
    // square of `side`, keeping its proportions; no larger than the source.
    static QSize coverSize(QSize source, int side);
    // Reads `path` scaled to cover a `side` square; null when unreadable.
    static QImage read(const QString& path, int side);

Q_SIGNALS:
    void ready();

private:
    void pump();

    QCache<QString, QImage> cache_;
    QSet<QString> failed_;
    QSet<QString> inFlight_;
    QList<QPair<QString, int>> queue_;
    QSet<QString> wanted_;
    quint64 generation_ = 0;
    QThreadPool pool_;
};

}  // namespace tavlen
