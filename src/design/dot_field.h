#pragma once

// The living dot grid behind the new-chat screen: a slow diagonal wave
// brightens the dots, and dots near the pointer grow and glow, the nearest
// turning brand red. The field computes at most 30 frames a second while
// the glow follows the pointer and 20 while only the wave moves, only while
// shown; with reduced motion it stands still and shows no wave. A
// frame redraws, and repaints, only the dots whose look changed, so what
// lies over the field is repainted only where a dot under it changed.

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>

namespace tavlen {

class FrameTicker;

// Where the pointer is, shared between the screen that owns a DotField (which
// writes only the target tx, ty) and the field (which eases x, y towards it).
// -10000 stands for "no pointer".
struct FieldPointer {
    static constexpr qreal kNone = -10000;
    qreal x = kNone, y = kNone;
    qreal tx = kNone, ty = kNone;
};

class DotField : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinInterval = 1.0 / 30;
    // While the glow does not follow the pointer, only the wave moves: a
    // dot's opacity changes by a few 255ths between two such frames, which
    // shows the same at this rate, and each frame repaints what lies over
    // the field.
    static constexpr double kRestingInterval = 1.0 / 20;

    DotField(qreal pitch, std::shared_ptr<FieldPointer> pointer, QWidget* parent = nullptr);
    ~DotField() override;

    bool isAnimating() const;

    // The part of the field (in its own coordinates) that solid surfaces
    // over it hide, asked on every frame: its dots are drawn into the frame
    // but not repainted, so what hides them is not repainted either. The
    // surfaces marked solid anywhere above it in the window (`SolidCover`)
    // are left out the same way.
    void setCover(std::function<QRegion()> cover) { cover_ = std::move(cover); }

    struct Style {
        bool dark = true;
        bool reducedMotion = false;
    };
    // One frame of a field of `size` (logical) at time t into `image`, which
    // is resized and cleared as needed (device pixels at `dpr`). Eases the
    // pointer once when there is one.
    static void render(QImage& image, const QSizeF& size, qreal dpr, qreal pitch, double t, FieldPointer* pointer,
                       Style style);

    // The pieces of the frame, exposed for tests.
    struct Grid {
        int columns, rows;
        qreal ox, oy;
    };
    static Grid grid(const QSizeF& size, qreal pitch);
    static double wave(int i, int j, double t);
    // The wave's phase at time t, reduced to one turn: the same picture as
    // 0.9 t, without the sine reducing an argument near 10⁹ for every dot.
    static double wavePhase(double t);
    // Radius (points) and colour of a dot at distance d from the pointer;
    // `plain` when it does not react.
    struct Dot {
        qreal radius;
        bool red;
        double opacity;
    };
    static Dot dot(double distance, double wave, double intensity);
    // The fade of the field towards its edges at (x, y) in a field of `size`.
    static double mask(qreal x, qreal y, const QSizeF& size);

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    struct Frame;
    void step(double t);
    bool stale(qreal dpr) const;

    qreal pitch_;
    std::shared_ptr<FieldPointer> pointer_;
    FrameTicker* ticker_;
    std::unique_ptr<Frame> frame_;
    std::function<QRegion()> cover_;
    bool fresh_ = false;
    bool frameDark_ = true;
    bool frameStill_ = false;
};

}  // namespace tavlen
