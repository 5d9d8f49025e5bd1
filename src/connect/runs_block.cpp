/*
 * Lays out and paints text made of runs with their own font and colour, wrapped as one paragraph.
 * Measuring, sizing and painting all go through `layOut` with a fresh layout, so equal runs, width
 * and spacing give equal line breaks. The static functions serve widgets that paint runs
 * themselves, the member ones wrap them for a widget of its own.
 */
#include "connect/runs_block.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "design/drawn_text.h"

namespace tavlen {

namespace {

// Lays the runs out at `width`; returns the height.
qreal layOut(QTextLayout& layout, const QList<RunsBlock::Run>& runs, qreal width, qreal spacing) {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const auto& r : runs) {
        QTextLayout::FormatRange f;
        // Each range starts where the text so far ends: "Title" and " · note" get 0 with length 5
        // and 5 with length 7.
        f.start = int(text.size());
        f.length = int(r.text.size());
        f.format.setFont(r.font);
        // The colour function is called on each layout, so a repaint picks up the colour in force
        // then.
        f.format.setForeground(r.color());
        if (r.dotted) {
            f.format.setUnderlineStyle(QTextCharFormat::DotLine);
            f.format.setUnderlineColor(r.color());
        }
        formats.append(f);
        text += r.text;
    }
    // `QTextLayout` breaks a line at the separator, not at a newline. One character replaces one,
    // so the ranges above still fit.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(text);
    layout.setFont(runs.isEmpty() ? QFont() : runs.first().font);
    layout.setFormats(formats);
    return DrawnText::breakLines(layout, {.width = width, .spacing = spacing});
}

}  // namespace

RunsBlock::RunsBlock(QList<Run> runs, qreal lineSpacing, QWidget* parent)
    : QWidget(parent), runs_(std::move(runs)), spacing_(lineSpacing) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAccessibleName(text());
}

void RunsBlock::setRuns(QList<Run> runs) {
    runs_ = std::move(runs);
    setAccessibleName(text());
    // New runs can need another height, so the layout has to ask again; the repaint alone would
    // keep the old size.
    updateGeometry();
    update();
}

QString RunsBlock::text() const {
    QString t;
    for (const auto& r : runs_) t += r.text;
    return t;
}

qreal RunsBlock::measure(const QList<Run>& runs, qreal width, qreal lineSpacing) {
    QTextLayout layout;
    return layOut(layout, runs, width, lineSpacing);
}

qreal RunsBlock::naturalWidth(const QList<Run>& runs) {
    QTextLayout layout;
    // A width this large leaves only the forced breaks, so the widest line is the width the text
    // needs without wrapping.
    layOut(layout, runs, 1e6, 0);
    qreal w = 0;
    for (int i = 0; i < layout.lineCount(); ++i) w = qMax(w, layout.lineAt(i).naturalTextWidth());
    return w;
}

void RunsBlock::paint(QPainter& p, const QPointF& topLeft, qreal width, const QList<Run>& runs, qreal lineSpacing) {
    QTextLayout layout;
    layOut(layout, runs, width, lineSpacing);
    // Its box is as tall as the lines it holds.
    DrawnText::layout(p, layout, topLeft, QRectF(topLeft, QSizeF(width, 1e6)));
}

int RunsBlock::heightForWidth(int w) const {
    return int(std::ceil(measure(runs_, w, spacing_)));
}

QSize RunsBlock::sizeHint() const {
    // Long text asks for at most 720 points and wraps there: a natural width of 900 gives 720, one
    // of 310.4 gives 311. Empty runs give 0, which is measured at 1.
    const int w = int(std::ceil(qMin<qreal>(naturalWidth(runs_), 720)));
    return QSize(w, heightForWidth(qMax(1, w)));
}

QSize RunsBlock::minimumSizeHint() const {
    return QSize(10, heightForWidth(200));
}

void RunsBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QPointF(0, 0), width(), runs_, spacing_);
}

}  // namespace tavlen
