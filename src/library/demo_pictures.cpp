/*
 * Draws the demonstration pictures on demand and registers that drawing function with the library.
 */
#include "library/demo_pictures.h"

#include <QPainter>
#include <algorithm>

#include "design/face.h"
#include "design/t.h"
#include "engine/library.h"

namespace tavlen {

QImage DemoPictures::draw(int i) {
    const QColor backgrounds[] = {T::brand(),
                                  T::surface2(),
                                  QColor::fromRgbF(0.85f, 0.85f, 0.85f),
                                  QColor::fromRgbF(0.12f, 0.12f, 0.14f),
                                  T::brand(0.7),
                                  QColor::fromRgbF(0.3f, 0.3f, 0.3f)};
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // An index out of range takes the nearest end: -1 gives the first colour, 9 the last.
    p.fillRect(image.rect(), backgrounds[std::clamp(i, 0, 5)]);
    // Centred: (360 - 120) / 2 = 120, so the face spans 120 to 240 both ways.
    const QRectF face((kSide - kFace) / 2, (kSide - kFace) / 2, kFace, kFace);
    TavlenFace::paint(p, face, 0, FaceState::still);
    return image;
}

void DemoPictures::install() {
    Library::setDemoArtist(&DemoPictures::draw);
}

}  // namespace tavlen
