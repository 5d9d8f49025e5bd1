#pragma once
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class QNetworkReply;

namespace tavlen {

// A picture from an outside host (a sign-in profile's picture): fetched over
// https only, by a network manager of its own that carries neither the
// service's cookies nor its key, with no downgrade on redirects, and dropped
// when the reply grows past a few megabytes. `load` with another address
// forgets the picture held and aborts the fetch under way.
class RemotePicture : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 2 * 1024 * 1024;

    // `side` is the size the picture is scaled to cover (twice the drawn size).
    explicit RemotePicture(QSize side, QObject* parent = nullptr);
    ~RemotePicture() override;

    // Whether the text may be fetched: a valid https address with a host.
    static bool fetchable(const QString& url);
    void load(const QString& url);
    const QImage& image() const { return image_; }
    const QString& source() const { return source_; }

Q_SIGNALS:
    void loaded();

private:
    QSize side_;
    QImage image_;
    QString source_;
    QPointer<QNetworkReply> reply_;
};

}  // namespace tavlen
