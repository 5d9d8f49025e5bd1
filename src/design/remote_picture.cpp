/*
 * Fetches one picture at a time and keeps it scaled to cover the asked size. The address in
 * source_ says which picture is wanted: load changes it first, and a finished reply counts only
 * while its own address still matches. A refused address, a failed fetch or unreadable data leaves
 * the image empty and sends no signal.
 */
#include "design/remote_picture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include "service/bounded_start.h"
#include "service/transfer.h"

namespace tavlen {

namespace {
QNetworkAccessManager& outsidePictures() {
    static QNetworkAccessManager* nam = [] {
        QNetworkAccessManager* m = lastingManager();
        m->setCookieJar(nullptr);
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return m;
    }();
    return *nam;
}
}  // namespace

RemotePicture::RemotePicture(QSize side, QObject* parent) : QObject(parent), side_(side) {}

RemotePicture::~RemotePicture() {
    // Aborting emits finished while the members still exist, so the handler below can still hand
    // the reply to deleteLater.
    if (reply_) reply_->abort();
}

bool RemotePicture::fetchable(const QString& url) {
    const QUrl u(url, QUrl::StrictMode);
    return !url.isEmpty() && u.isValid() && u.scheme() == QLatin1String("https") && !u.host().isEmpty();
}

void RemotePicture::load(const QString& url) {
    // Asking again for the same address does nothing, even after its fetch failed.
    if (url == source_) return;
    source_ = url;
    image_ = {};
    if (reply_) reply_->abort();
    if (!fetchable(url)) return;
    QNetworkRequest req{QUrl(url, QUrl::StrictMode)};
    req.setTransferTimeout(15000);
    // Read whole at the end: Qt holds what the largest picture takes, and
    // one byte more, which tells of a larger one.
    reply_ = BoundedStart::send(&outsidePictures(), req, "GET", std::nullopt, kMaxBytes + 1);
    // The handlers hold this reply itself, since reply_ may already point to a newer one when they
    // run.
    QNetworkReply* r = reply_;
    connect(r, &QNetworkReply::downloadProgress, this, [r](qint64 got, qint64 total) {
        if (got > kMaxBytes || total > kMaxBytes) r->abort();
    });
    connect(r, &QNetworkReply::finished, this, [this, r, url] {
        r->deleteLater();
        if (r->error() != QNetworkReply::NoError || url != source_) return;
        QImage img;
        if (img.loadFromData(r->read(kMaxBytes))) {
            image_ = img.scaled(side_, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            Q_EMIT loaded();
        }
    });
}

}  // namespace tavlen
