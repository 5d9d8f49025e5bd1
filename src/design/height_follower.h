#pragma once
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace tavlen {

// Keeps a widget whose height depends on its width (wrapping text, a
// wrapping row of pills, an open answer) at least as tall as that height:
// on each resize its minimum height becomes its height for the new width.
// The scrolling page frame sizes its column from size hints, which are
// worked out at one assumed width; without this a narrower window would
// squeeze such a widget and cut what it wraps.
class HeightFollower : public QObject {
public:
    static void follow(QWidget* w) {
        if (w) w->installEventFilter(new HeightFollower(w));
    }
    // Applies the rule now, e.g. after the widget's content changed.
    static void apply(QWidget* w) {
        if (!w || !w->hasHeightForWidth() || w->width() <= 0) return;
        const int h = w->heightForWidth(w->width());
        if (h >= 0 && w->minimumHeight() != h) w->setMinimumHeight(h);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest) apply(static_cast<QWidget*>(o));
        return false;
    }

private:
    explicit HeightFollower(QWidget* w) : QObject(w) {}
};

}  // namespace tavlen
