#include "design/drawn_text.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "service/text_cut.h"

namespace tavlen {

namespace {

// Half a pixel of rounding between a measured text and the box made for it.
constexpr qreal kSlack = 0.5;

QRectF inkRect(const QRectF& box, Qt::Alignment align, qreal width, qreal height) {
    qreal x = box.left();
    if (align & Qt::AlignRight)
        x = box.right() - width;
    else if (align & Qt::AlignHCenter)
        x = box.center().x() - width / 2;
    qreal y = box.center().y() - height / 2;
    if (align & Qt::AlignTop)
        y = box.top();
    else if (align & Qt::AlignBottom)
        y = box.bottom() - height;
    return QRectF(x, y, width, height);
}

void log(QPainter& p, const QRectF& box, const QRectF& ink, const QString& text, const QString& shown, TextFit fit,
         bool cut, const QStringList& lines = {}) {
    QWidget* w = PaintLog::widgetOf(p);
    if (!w) return;
    const QTransform& t = p.worldTransform();
    PaintLog::text({w, t.mapRect(box), t.mapRect(ink), text, shown, fit, cut, lines});
}

}  // namespace

QString DrawnText::elided(const QString& text, const QFontMetricsF& fm, qreal width, Qt::TextElideMode mode,
                          bool more) {
    return TextCut::fitted(
        text, [&](const QString& shown) { return fm.horizontalAdvance(shown) <= width; }, mode, more);
}

qreal DrawnText::line(QPainter& p, const QRectF& box, Qt::Alignment align, const QString& text, TextFit fit,
                      Qt::TextElideMode mode) {
    if (!(align & Qt::AlignVertical_Mask)) align |= Qt::AlignVCenter;
    const QFontMetricsF fm(p.font());
    const qreal need = fm.horizontalAdvance(text);
    const bool fits = need <= box.width() + kSlack;
    const QString shown = fits || fit == TextFit::scrolls ? text : elided(text, fm, box.width(), mode);
    const qreal width = shown == text ? need : fm.horizontalAdvance(shown);
    // Drawn unclipped: a text that fits within the slack keeps its last pixel.
    p.drawText(box, int(align) | Qt::TextSingleLine | Qt::TextDontClip, shown);
    if (PaintLog::on()) log(p, box, inkRect(box, align, width, fm.height()), text, shown, fit, !fits);
    return width;
}

void DrawnText::noteLine(QPainter& p, const QRectF& box, Qt::Alignment align, const QString& text, TextFit fit,
                         bool cut) {
    if (!PaintLog::on()) return;
    if (!(align & Qt::AlignVertical_Mask)) align |= Qt::AlignVCenter;
    const QFontMetricsF fm(p.font());
    const QString shown = cut ? elided(text, fm, box.width()) : text;
    log(p, box, inkRect(box, align, fm.horizontalAdvance(shown), fm.height()), text, shown, fit, cut);
}

qreal DrawnText::at(QPainter& p, const QPointF& origin, const QString& text, qreal room, TextFit fit,
                    Qt::TextElideMode mode) {
    const QFontMetricsF fm(p.font());
    const qreal need = fm.horizontalAdvance(text);
    const bool fits = need <= room + kSlack;
    const QString shown = fits || fit == TextFit::scrolls ? text : elided(text, fm, room, mode);
    const qreal width = shown == text ? need : fm.horizontalAdvance(shown);
    p.drawText(origin, shown);
    if (PaintLog::on()) {
        const QRectF ink(origin.x(), origin.y() - fm.ascent(), width, fm.height());
        const QRectF box(origin.x(), ink.top(), std::isfinite(room) ? room : width, fm.height());
        log(p, box, ink, text, shown, fit, !fits);
    }
    return width;
}

qreal DrawnText::longestWord(const QString& text, const QFont& font) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QFontMetricsF fm(font);
    QString spaced = text;
    spaced.replace(QLatin1Char('-'), QStringLiteral("- "));
    qreal word = 0;
    for (const QString& w : spaced.split(blanks, Qt::SkipEmptyParts)) word = std::max(word, fm.horizontalAdvance(w));
    return word;
}

void DrawnText::wrapped(QPainter& p, const QRectF& box, Qt::Alignment align, const QString& text) {
    const int flags = int(align) | Qt::TextWordWrap;
    p.drawText(box, flags, text);
    if (!PaintLog::on()) return;
    const QRectF need =
        QFontMetricsF(p.font()).boundingRect(QRectF(box.topLeft(), QSizeF(box.width(), 1e6)), flags, text);
    noteBlock(p, box, align, text, need.width(), need.height());
}

namespace {

// Lays every line of `layout` out in `mode`; returns the height they take.
qreal layLines(QTextLayout& layout, const DrawnText::LineFlow& flow, QTextOption::WrapMode mode) {
    QTextOption option = layout.textOption();
    option.setWrapMode(mode);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        const bool first = line.lineNumber() == 0;
        line.setLineWidth(std::max<qreal>(1, flow.width - (first ? flow.firstIndent : 0)));
        if (!first) y += flow.spacing;
        line.setPosition(QPointF(first ? flow.firstIndent : 0, y));
        y += flow.lineHeight > 0 ? flow.lineHeight : line.height();
    }
    layout.endLayout();
    return y;
}

}  // namespace

qreal DrawnText::breakLines(QTextLayout& layout, const LineFlow& flow) {
    // Qt's own breaking counts a last glyph's overhang past its advance (its
    // natural width does too), so at a width measured by advances a short
    // word loses its last letter to the next line, "+250" over "K". Lines
    // are judged here by their advance, as their boxes are measured.
    qreal height = layLines(layout, flow, QTextOption::WordWrap);
    const int n = layout.lineCount();
    bool over = false;
    for (int i = 0; i < n && !over; ++i) {
        const QTextLine line = layout.lineAt(i);
        over = line.horizontalAdvance() > line.width() + kSlack;
    }
    // A word wider than its line, which only breaking inside it can show.
    if (over) return layLines(layout, flow, QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A text whose advance fits one line, pushed onto a second by an overhang.
    if (n == 2) {
        const qreal whole = layLines(layout, flow, QTextOption::NoWrap);
        if (layout.lineCount() == 1 && layout.lineAt(0).horizontalAdvance() <= layout.lineAt(0).width() + kSlack)
            return whole;
        height = layLines(layout, flow, QTextOption::WordWrap);
    }
    return height;
}

namespace {

// The most characters one line of `width` pixels is taken to hold: more
// than any readable text puts in it, so only what can show is laid out and
// measured, however long the text (an outside one may be megabytes).
qsizetype lineRoom(qreal width) {
    return std::max<qsizetype>(256, qsizetype(width));
}

// The lines of `text` wrapped at `width`, at most `maxLines`; where text is
// left over, the last one holds all of it cut with an ellipsis and `cut` is
// set.
QStringList clampLines(const QString& whole, const QFont& font, qreal width, int maxLines, bool* cut) {
    QStringList out;
    *cut = false;
    if (maxLines <= 0) return out;
    qsizetype room = lineRoom(width) * maxLines;
    const bool beyond = whole.size() > room;
    // Only the units around the end are looked at: the character there may
    // be as long as the text.
    if (beyond) room = TextCut::placeBefore(QStringView(whole).first(std::min(whole.size(), room + 2)), room);
    const QString text = beyond ? whole.left(room) : whole;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (qsizetype pi = 0; pi < paragraphs.size() && out.size() < maxLines; ++pi) {
        const QString& para = paragraphs[pi];
        QTextLayout layout(para, font);
        DrawnText::breakLines(layout, {.width = width});
        for (int li = 0; li < layout.lineCount() && out.size() < maxLines; ++li) {
            const QTextLine line = layout.lineAt(li);
            const bool last = out.size() == maxLines - 1;
            const int end = line.textStart() + line.textLength();
            if (last && (end < para.size() || pi + 1 < paragraphs.size() || beyond)) {
                QString rest = para.mid(line.textStart());
                for (qsizetype k = pi + 1; k < paragraphs.size(); ++k) rest += QLatin1Char(' ') + paragraphs[k];
                rest = rest.simplified();
                const QFontMetricsF fm(font);
                *cut = beyond || fm.horizontalAdvance(rest) > width + kSlack;
                out << (*cut ? DrawnText::elided(rest, fm, width, Qt::ElideRight, beyond) : rest);
                break;
            }
            out << para.mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    // What was left past the characters looked at ends the last line.
    if (beyond && !*cut && !out.isEmpty()) {
        *cut = true;
        out.last() = DrawnText::elided(out.last(), QFontMetricsF(font), width, Qt::ElideRight, true);
    }
    return out;
}

}  // namespace

int DrawnText::clampedLines(const QString& text, const QFont& font, qreal width, int maxLines) {
    bool cut = false;
    return int(clampLines(text, font, width, maxLines, &cut).size());
}

QString DrawnText::clampedText(const QString& text, const QFont& font, qreal width, int maxLines) {
    bool cut = false;
    const QStringList lines = clampLines(text, font, width, maxLines, &cut);
    // A text that shows whole is short enough to read whole.
    return cut ? lines.join(QLatin1Char(' ')) : text;
}

QString DrawnText::clampedPart(const QString& text, int maxLines) {
    // Past this many characters a line is wider than any window.
    constexpr qsizetype kLineChars = 512;
    QString out;
    qsizetype from = 0;
    for (int i = 0; i < maxLines && from <= text.size(); ++i) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0) end = text.size();
        qsizetype take = std::min(end - from, kLineChars);
        if (take < end - from) take = TextCut::placeBefore(QStringView(text).sliced(from, std::min(take + 2, text.size() - from)), take);
        if (i > 0) out += QLatin1Char('\n');
        out += QStringView(text).mid(from, take);
        from = end + 1;
    }
    return out;
}

int DrawnText::clamped(QPainter& p, const QRectF& box, Qt::Alignment align, const QString& text, int maxLines,
                       qreal lineHeight, TextFit fit) {
    bool cut = false;
    const QStringList lines = clampLines(text, p.font(), box.width(), maxLines, &cut);
    const QFontMetricsF fm(p.font());
    const Qt::Alignment across = align & Qt::AlignHorizontal_Mask;
    QRectF ink;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRectF row(box.left(), box.top() + i * lineHeight, box.width(), lineHeight);
        p.drawText(row, int(across | Qt::AlignVCenter) | Qt::TextSingleLine | Qt::TextDontClip, lines[i]);
        ink |=
            inkRect(row, across | Qt::AlignVCenter, std::min(box.width(), fm.horizontalAdvance(lines[i])), fm.height());
    }
    if (PaintLog::on()) log(p, box, ink, text, lines.join(QLatin1Char('\n')), fit, cut, lines);
    return int(lines.size());
}

void DrawnText::note(QWidget* w, const QRectF& box, Qt::Alignment align, const QString& text, const QFont& font,
                     TextFit fit) {
    if (!PaintLog::on() || !w) return;
    const QFontMetricsF fm(font);
    const qreal need = fm.horizontalAdvance(text);
    const bool fits = need <= box.width() + kSlack;
    const qreal width = fits || fit == TextFit::scrolls ? need : box.width();
    const QString shown = fits || fit == TextFit::scrolls ? text : elided(text, fm, box.width());
    PaintLog::text({w, box, inkRect(box, align, width, fm.height()), text, shown, fit, !fits});
}

void DrawnText::layout(QPainter& p, const QTextLayout& layout, const QPointF& at, const QRectF& box,
                       Qt::Alignment align) {
    layout.draw(&p, at);
    if (!PaintLog::on()) return;
    qreal widest = 0, bottom = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        widest = std::max(widest, line.naturalTextWidth());
        bottom = std::max(bottom, line.rect().bottom());
    }
    noteBlock(p, box, align, layout.text(), widest, at.y() - box.top() + bottom, linesOf(layout));
}

QStringList DrawnText::linesOf(const QTextLayout& layout) {
    QStringList out;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        out << layout.text().mid(line.textStart(), line.textLength()).trimmed();
    }
    return out;
}

void DrawnText::noteLaidOut(QPainter& p, const QTextLayout& layout, const QPointF& at, TextFit fit,
                            const QRectF& clip) {
    if (!PaintLog::on()) return;
    const QPointF origin = at + layout.position();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const QString text = layout.text().mid(line.textStart(), line.textLength()).trimmed();
        if (text.isEmpty()) continue;
        QRectF ink = line.naturalTextRect().translated(origin);
        if (!clip.isNull()) ink &= clip;
        if (ink.isEmpty()) continue;
        log(p, QRectF(origin.x(), ink.top(), line.width(), ink.height()), ink, text, text, fit, false);
    }
}

void DrawnText::noteBlock(QPainter& p, const QRectF& box, Qt::Alignment align, const QString& text, qreal lineWidth,
                          qreal needHeight, const QStringList& lines) {
    if (!PaintLog::on()) return;
    const qreal width = std::min(lineWidth, box.width());
    QRectF ink = inkRect(box, align | Qt::AlignTop, width, std::min(needHeight, box.height()));
    // A word wider than the box is broken inside: that cuts it as surely as
    // an ellipsis would.
    const qreal word = longestWord(text, p.font());
    const bool cut = needHeight > box.height() + 1 || lineWidth > box.width() + kSlack || word > box.width() + kSlack;
    log(p, box, ink, text, text, TextFit::whole, cut, lines);
}

}  // namespace tavlen
