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
        if (e->type() != QEvent::Resize && e->type() != QEvent::LayoutRequest) return false;
        auto* w = static_cast<QWidget*>(o);
        if (w->hasHeightForWidth()) {
            apply(w);
            held_ = w->minimumHeight();
        } else if (held_ >= 0) {
            // A widget that stopped wrapping (a row of pills that scrolls
            // sideways in a narrow window) lets go of the height it needed
            // while it wrapped.
            if (w->minimumHeight() == held_) w->setMinimumHeight(0);
            held_ = -1;
        }
        return false;
    }

private:
    explicit HeightFollower(QWidget* w) : QObject(w) {}
    int held_ = -1;  // the least height last given, while the widget wraps
};

}  // namespace tavlen
