#pragma once
#include <QImage>

namespace tavlen {

// The six demonstration pictures of the library: a square of each one's
// colour with the still face in the middle.
struct DemoPictures {
    static constexpr int kSide = 360;
    static constexpr qreal kFace = 120;

    // Picture `i` (0…5) under the theme in force; main thread only.
    static QImage draw(int i);
    // Hands `draw` to the library, which calls it when it writes the files.
    static void install();
};

}  // namespace tavlen
