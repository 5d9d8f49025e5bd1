#pragma once
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace tavlen {

// Keeps a widget whose height depends on its width (wrapping text, a
// wrapping row) at least as tall as that height: the page's scrolling frame
// sizes its column from size hints worked out at one assumed width, and a
// narrower window would otherwise squeeze such a widget and cut what it wraps.
class GrowToFit : public QObject {
public:
    static void follow(QWidget* w) {
        if (w) w->installEventFilter(new GrowToFit(w));
    }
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
    explicit GrowToFit(QWidget* w) : QObject(w) {}
};

}  // namespace tavlen
