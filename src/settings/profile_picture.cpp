/*
 * Draws either a remote picture cropped into a rounded frame or the provider's mark. set() chooses
 * by the address, resizes the widget when that choice changes and starts the load; a finished load
 * repaints, and paintEvent() draws whatever is there by then.
 */
#include "settings/profile_picture.h"

#include <QPainter>
#include <QPainterPath>

#include "design/logos.h"
#include "design/t.h"

namespace tavlen {

ProfilePicture::ProfilePicture(QWidget* parent)
    : QWidget(parent), picture_(QSizeF(kFrame * 2, kFrame * 2).toSize(), this) {
    connect(&picture_, &RemotePicture::loaded, this, [this] { update(); });
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProfilePicture::set(const QString& url, bool github) {
    github_ = github;
    const bool framed = RemotePicture::fetchable(url);
    if (framed != framed_) {
        // Set before the size, since sizeHint() reads it to choose 48 or 32.
        framed_ = framed;
        updateGeometry();
        setFixedSize(sizeHint());
    }
    picture_.load(framed ? url : QString());
    update();
}

QSize ProfilePicture::sizeHint() const {
    const int side = int(framed_ ? kFrame : kMark);
    return {side, side};
}

void ProfilePicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, width(), height());
    if (!framed_) {
        if (github_)
            Logos::paintGitHub(p, r, T::fg());
        else
            Logos::paintGoogle(p, r);
        return;
    }
    QPainterPath clip;
    clip.addRoundedRect(r, kRadius, kRadius);
    p.fillPath(clip, T::fg(kTileOpacity));
    const QImage& img = picture_.image();
    if (img.isNull()) return;
    p.setClipPath(clip);
    // Covers the frame and keeps the proportions: a 200 by 100 image becomes 96 by 48 and is drawn
    // from x = 24 - 48 = -24, so the clip cuts 24 pixels from either side.
    const QSizeF s = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height()), img);
}

}  // namespace tavlen
