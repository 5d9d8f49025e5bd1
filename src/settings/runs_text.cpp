/*
 * Lays out and draws one paragraph made of runs that differ in font, colour and underline. The
 * runs are joined into a single text, so lines wrap across their borders as in plain text. layRuns
 * is the common base of measuring and painting, which keeps the two in agreement; it starts from a
 * fresh layout each time, so no result can go stale after setRuns. RunsText shows the paragraph,
 * and RunsButton makes it pressable by using RunsText's static functions with its own runs.
 */
#include "settings/runs_text.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "design/drawn_text.h"

namespace tavlen {

namespace {
QString joinedRuns(const QList<TextRun>& runs) {
    QString s;
    for (const TextRun& r : runs) s += r.text;
    return s;
}

QFont runFont(const TextRun& r, const QFont& base) {
    QFont f = base;
    if (r.mono) {
        // The same size in the monospaced face.
        f.setFamilies({QStringLiteral("Geist Mono")});
        // The hint and the fixed pitch steer the fallback to another monospaced font where the
        // named family is not installed.
        f.setStyleHint(QFont::Monospace);
        f.setFixedPitch(true);
    }
    if (r.bold) f.setWeight(QFont::DemiBold);
    // A dotted underline stays out of the font because paint() draws it; with both, the run would
    // get two lines.
    f.setUnderline(r.underline && !r.dotted);
    return f;
}

// Lays the runs out at `width`; returns the height.
qreal layRuns(QTextLayout& layout, const QList<TextRun>& runs, const QFont& base, qreal width) {
    layout.setText(joinedRuns(runs));
    layout.setFont(base);
    QList<QTextLayout::FormatRange> formats;
    int at = 0;
    for (const TextRun& r : runs) {
        QTextLayout::FormatRange f;
        // Ranges count in the joined text, in QString's UTF-16 units: runs of 5 and 3 units give
        // start 0, length 5 and start 5, length 3. They must follow the same order as joinedRuns.
        f.start = at;
        f.length = int(r.text.size());
        f.format.setFont(runFont(r, base));
        f.format.setForeground(r.color(r.opacity));
        formats << f;
        at += int(r.text.size());
    }
    layout.setFormats(formats);
    layout.setCacheEnabled(true);
    return DrawnText::breakLines(layout, {.width = width});
}
}  // namespace

RunsText::RunsText(QList<TextRun> runs, const QFont& base, QWidget* parent)
    : QWidget(parent), runs_(std::move(runs)), base_(base) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth, and wrapped text would get the
    // height of its size hint.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    A11y::mark(this, QAccessible::StaticText);
}

void RunsText::setRuns(QList<TextRun> runs) {
    runs_ = std::move(runs);
    // Other runs may need another size, so the layout is told as well as the widget repainted.
    updateGeometry();
    update();
    ReaderText::changed(this);
}

QString RunsText::text() const {
    return joinedRuns(runs_);
}

qreal RunsText::measure(const QList<TextRun>& runs, const QFont& base, qreal width) {
    QTextLayout layout;
    return layRuns(layout, runs, base, width);
}

qreal RunsText::naturalWidth(const QList<TextRun>& runs, const QFont& base) {
    QTextLayout layout;
    // A width far beyond real text, so nothing wraps and the first line holds the full natural
    // width.
    layRuns(layout, runs, base, 1e6);
    return layout.lineCount() ? layout.lineAt(0).naturalTextWidth() : 0;
}

void RunsText::paint(QPainter& p, const QRectF& r, const QList<TextRun>& runs, const QFont& base) {
    QTextLayout layout;
    layRuns(layout, runs, base, r.width());
    layout.draw(&p, r.topLeft());
    // The extents serve the paint log alone, so they are worked out only while it is on.
    if (PaintLog::on()) {
        qreal widest = 0, height = 0;
        for (int li = 0; li < layout.lineCount(); ++li) {
            widest = std::max(widest, layout.lineAt(li).naturalTextWidth());
            height = std::max(height, layout.lineAt(li).rect().bottom());
        }
        // The words are measured in the runs' own face, not the widget's.
        p.save();
        p.setFont(base);
        DrawnText::noteBlock(p, r, Qt::AlignLeft, layout.text(), widest, height, DrawnText::linesOf(layout));
        p.restore();
    }
    // Dotted underlines are drawn by hand under their runs.
    int at = 0;
    for (const TextRun& run : runs) {
        if (run.underline && run.dotted) {
            for (int li = 0; li < layout.lineCount(); ++li) {
                const QTextLine line = layout.lineAt(li);
                // The part of the run on this line, as a half-open range. A run over [5, 15) with
                // lines [0, 9) and [9, 20) gives [5, 9) and [9, 15); where the two do not meet, a
                // >= b and nothing is drawn.
                const int a = std::max(at, line.textStart());
                const int b = std::min(at + int(run.text.size()), line.textStart() + line.textLength());
                if (a >= b) continue;
                const qreal x1 = line.cursorToX(a), x2 = line.cursorToX(b);
                // Line positions are relative to the layout, so the rectangle's corner is added.
                // y() plus the ascent is the baseline, and the dots sit 2.5 below it.
                const qreal y = r.top() + line.y() + line.ascent() + 2.5;
                QPen pen(run.color(run.opacity), 1, Qt::DotLine);
                p.setPen(pen);
                p.drawLine(QPointF(r.left() + x1, y), QPointF(r.left() + x2, y));
            }
        }
        at += int(run.text.size());
    }
}

QSize RunsText::sizeHint() const {
    // Rounded up with 2 to spare, so that rounding does not wrap the last word: 80.3 gives 83. The
    // height is then measured at that same width.
    const qreal w = std::ceil(naturalWidth(runs_, base_)) + 2;
    return QSize(int(w), int(std::ceil(measure(runs_, base_, w))));
}

QSize RunsText::minimumSizeHint() const {
    // The height follows the width (heightForWidth); none is asked up front.
    return QSize(0, 0);
}

int RunsText::heightForWidth(int w) const {
    return int(std::ceil(measure(runs_, base_, w + 1)));
}

void RunsText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QRectF(rect()), runs_, base_);
}

RunsButton::RunsButton(QList<TextRun> runs, const QFont& base, QWidget* parent)
    : ShellButton(1.0, 0.15, parent), runs_(std::move(runs)), base_(base) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(joinedRuns(runs_));
}

void RunsButton::setRuns(QList<TextRun> runs) {
    runs_ = std::move(runs);
    // The spoken name follows the runs on each call and replaces a name set earlier by the caller.
    setAccessibleName(joinedRuns(runs_));
    updateGeometry();
    update();
}

QSize RunsButton::sizeHint() const {
    const qreal w = std::ceil(RunsText::naturalWidth(runs_, base_)) + 2;
    return QSize(int(w), int(std::ceil(RunsText::measure(runs_, base_, w))));
}

QSize RunsButton::minimumSizeHint() const {
    // As in RunsText, a zero minimum lets the layout make the button narrower than its text, which
    // then wraps.
    return QSize(0, 0);
}

int RunsButton::heightForWidth(int w) const {
    return int(std::ceil(RunsText::measure(runs_, base_, w + 1)));
}

void RunsButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Dimming wins over hovering. Otherwise the text fades as hover() rises: 0.5 gives an opacity
    // of 0.875 and 1 gives 0.75.
    if (dimmed())
        p.setOpacity(kDimmedOpacity);
    else if (hover() > 0)
        p.setOpacity(1 - 0.25 * hover());
    RunsText::paint(p, QRectF(rect()), runs_, base_);
}

}  // namespace tavlen
