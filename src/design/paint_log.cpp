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
}  // namespace

void PaintLog::setOn(bool on) {
    logOn = on;
    if (!on) {
        texts().clear();
        marks().clear();
    }
}

bool PaintLog::on() {
    return logOn;
}

void PaintLog::text(Text t) {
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

QWidget* PaintLog::widgetOf(const QPainter& p) {
    // A widget's painter keeps the widget as its device even while Qt sends
    // the drawing elsewhere (a grab, the backing store).
    return dynamic_cast<QWidget*>(p.device());
}

}  // namespace tavlen
