#pragma once
#include <QImage>
#include <QObject>
#include <QWidget>

#include "design/remote_picture.h"

namespace tavlen {

class Store;

// What an avatar shows for the account held now: its letter and, when the
// sign-in profile has one, its picture, fetched by the rule for outside
// pictures. It follows the account and says when either changed, so a
// painted control can draw the avatar as part of its own face.
class AvatarFace : public QObject {
    Q_OBJECT
public:
    AvatarFace(Store& store, qreal size, QObject* parent = nullptr);
    ~AvatarFace() override;
    void paint(QPainter& p, const QRectF& r) const;
    const QImage& picture() const { return picture_.image(); }

Q_SIGNALS:
    void changed();

private:
    void load();

    Store& store_;
    RemotePicture picture_;
};

// The round picture of the signed-in account: the profile picture when the
// sign-in profile has one, else a capital letter on the brand colour.
class Avatar : public QWidget {
    Q_OBJECT
public:
    Avatar(Store& store, qreal size, QWidget* parent = nullptr);
    // The letter for the account held now.
    static QString letter(const Store& store);
    // Draws the avatar into `r`; also used by painted rows.
    static void paint(QPainter& p, const QRectF& r, const QString& letter, const QImage& picture);
    QSize sizeHint() const override;
    const QImage& picture() const { return face_.picture(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal size_;
    AvatarFace face_;
};

}  // namespace tavlen
