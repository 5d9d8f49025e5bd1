/*
 * Collects notes from painting code in four lists shared by the whole program, one for each kind
 * of note, while a single flag is on. The noting functions append, and the take functions hand a
 * list over and leave it empty, so a note is delivered once.
 */
#include "design/paint_log.h"

#include <QPainter>

namespace tavlen {

namespace {
bool logOn = false;
QList<PaintLog::Text>& texts() {
    static QList<PaintLog::Text> list;
    return list;
}
QList<PaintLog::Mark>& marks() {
    static QList<PaintLog::Mark> list;
    return list;
}
QList<PaintLog::Box>& boxes() {
    static QList<PaintLog::Box> list;
    return list;
}
QList<PaintLog::Drop>& drops() {
    static QList<PaintLog::Drop> list;
    return list;
}
}  // namespace

void PaintLog::setOn(bool on) {
    logOn = on;
    // Turning the log off throws away notes nobody took; calling this with true again keeps them.
    if (!on) {
        texts().clear();
        marks().clear();
        boxes().clear();
        drops().clear();
    }
}

bool PaintLog::on() {
    return logOn;
}

void PaintLog::text(Text t) {
    // Notes with no widget are dropped, since their coordinates would have nothing to refer to.
    if (logOn && t.widget) texts().append(std::move(t));
}

void PaintLog::mark(Mark m) {
    if (logOn && m.widget) marks().append(std::move(m));
}

QList<PaintLog::Text> PaintLog::takeTexts() {
    return std::exchange(texts(), {});
}

QList<PaintLog::Mark> PaintLog::takeMarks() {
    return std::exchange(marks(), {});
}

void PaintLog::box(const QPainter& p, const QRectF& rect) {
    if (!logOn) return;
    // The painter's transform is applied now, while it still holds: after translate(10, 0), a box
    // at x 5 is noted at x 15.
    if (QWidget* w = widgetOf(p)) boxes().append({w, p.worldTransform().mapRect(rect)});
}

void PaintLog::drop(const QPainter& p, const QRectF& room, const QString& item) {
    if (!logOn) return;
    if (QWidget* w = widgetOf(p)) drops().append({w, p.worldTransform().mapRect(room), item});
}

QList<PaintLog::Box> PaintLog::takeBoxes() {
    return std::exchange(boxes(), {});
}

QList<PaintLog::Drop> PaintLog::takeDrops() {
    return std::exchange(drops(), {});
}

QWidget* PaintLog::widgetOf(const QPainter& p) {
    // A widget's painter keeps the widget as its device even while Qt sends
    // the drawing elsewhere (a grab, the backing store).
    return dynamic_cast<QWidget*>(p.device());
}

}  // namespace tavlen
