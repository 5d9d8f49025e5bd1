#pragma once
#include <QImage>
#include <QWidget>

#include "design/remote_picture.h"

namespace tavlen {

class Store;

// The round picture of the signed-in account: the profile picture when the
// sign-in profile has one, else a capital letter on the brand colour.
class Avatar : public QWidget {
    Q_OBJECT
public:
    Avatar(Store& store, qreal size, QWidget* parent = nullptr);
    ~Avatar() override;
    // The letter for the account held now.
    static QString letter(const Store& store);
    // Draws the avatar into `r`; also used by painted rows.
    static void paint(QPainter& p, const QRectF& r, const QString& letter, const QImage& picture);
    QSize sizeHint() const override;
    const QImage& picture() const { return picture_.image(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void load();

    Store& store_;
    qreal size_;
    // The profile picture, fetched by the rule for outside pictures.
    RemotePicture picture_;
};

}  // namespace tavlen
