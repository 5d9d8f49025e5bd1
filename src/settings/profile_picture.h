#pragma once
#include <QWidget>

#include "design/remote_picture.h"

namespace tavlen {

// The picture of the sign-in profile: a fetchable address gives a 48-pixel
// frame with rounded corners (a faint tile until the picture arrives, and
// when it never does); anything else gives the provider's 32-pixel mark.
class ProfilePicture : public QWidget {
public:
    static constexpr qreal kFrame = 48, kRadius = 12, kMark = 32, kTileOpacity = 0.06;

    explicit ProfilePicture(QWidget* parent = nullptr);
    void set(const QString& url, bool github);
    // Whether the frame (not the mark) is shown.
    bool framed() const { return framed_; }
    bool github() const { return github_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    RemotePicture picture_;
    bool framed_ = false;
    bool github_ = false;
};

}  // namespace tavlen
