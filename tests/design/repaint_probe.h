#pragma once

// Watches what a moving drawing repaints when the clock ticks: the region of
// the paint events it is sent, and which of its pixels the frame changed.

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include "design/anim.h"

namespace tavlen {

class RepaintProbe : public QObject {
public:
    explicit RepaintProbe(QWidget* w) : w_(w) { w->installEventFilter(this); }

    // The widget as it shows now (a grab repaints it whole, unrecorded).
    QImage shot() {
        recording_ = false;
        const QImage img = w_->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        recording_ = true;
        return img;
    }
    // Moves the hand-driven clock on and returns what the tick repainted
    // (empty when it repainted nothing). A tick asks for its repaint as it
    // runs: delivering what it posted paints it.
    QRegion tick(double seconds) {
        painted_ = QRegion();
        AnimClock::advance(seconds);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return painted_;
    }
    // How many pixels differ between two shots, and how many of them lie
    // outside `region`.
    static std::pair<int, int> changed(const QImage& a, const QImage& b, const QRegion& region) {
        int all = 0, outside = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    ++all;
                    if (!region.contains(QPoint(x, y))) ++outside;
                }
        return {all, outside};
    }
    static qint64 area(const QRegion& r) {
        qint64 n = 0;
        for (const QRect& rect : r) n += qint64(rect.width()) * rect.height();
        return n;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (recording_ && o == w_ && e->type() == QEvent::Paint) painted_ += static_cast<QPaintEvent*>(e)->region();
        return false;
    }

private:
    QWidget* w_;
    QRegion painted_;
    bool recording_ = true;
};

}  // namespace tavlen
