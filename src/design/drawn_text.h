#pragma once
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <limits>

class QFontMetricsF;
class QTextLayout;

#include "design/paint_log.h"

namespace tavlen {

// The one way a painted widget draws a line of text: in the painter's font
// and pen, placed in its box by the alignment (centred vertically unless
// told otherwise), and cut with an ellipsis only where the box is too
// narrow, by the one cut of `elided`. While the paint log is on each text is noted there with its box,
// its place and whether it had to be cut, so the width sweep sees every
// painted text of every screen (see paint_log.h).
namespace DrawnText {

// `text` cut to `width` in `fm`'s font as every painted text is: the one
// cut (`TextCut::fitted`), whole characters and one ellipsis with no space
// or stop before it; `more` when the text goes on past what is given. Only
// the helpers below and the design layer's other painters (`TextBlock`)
// call it, with the whole text they were handed.
QString elided(const QString& text, const QFontMetricsF& fm, qreal width, Qt::TextElideMode mode = Qt::ElideRight,
               bool more = false);
// One line of `text` in `box`; returns the width the drawn text takes.
qreal line(QPainter& p, const QRectF& box, Qt::Alignment align, const QString& text, TextFit fit = TextFit::whole,
           Qt::TextElideMode mode = Qt::ElideRight);
// One line whose baseline starts at `origin`, at most `room` wide.
qreal at(QPainter& p, const QPointF& origin, const QString& text, qreal room = std::numeric_limits<qreal>::infinity(),
         TextFit fit = TextFit::whole, Qt::TextElideMode mode = Qt::ElideRight);
// A text wrapped at word boundaries inside `box` (Qt's word wrap).
void wrapped(QPainter& p, const QRectF& box, Qt::Alignment align, const QString& text);
// `text` wrapped at the box's width in the painter's font, each paragraph
// on lines of its own, at most `maxLines` lines `lineHeight` apart from the
// box's top, each placed by `align`: where text is left over, the last line
// ends in an ellipsis and the text is noted as cut (a fault unless `fit`
// lets it be cut). Returns the lines drawn.
int clamped(QPainter& p, const QRectF& box, Qt::Alignment align, const QString& text, int maxLines, qreal lineHeight,
            TextFit fit = TextFit::whole);
// How `breakLines` places the lines of a text: `width` wide from x 0, the
// first `firstIndent` in from the left (and that much narrower), each
// `spacing` below the one before, each its own height unless `lineHeight`
// gives one for all.
struct LineFlow {
    qreal width = 0;
    qreal spacing = 0;
    qreal firstIndent = 0;
    qreal lineHeight = 0;
};
// Lays `layout` (its text, font and formats set; its alignment kept) out in
// lines by `flow`, and returns the height they take. A line ends only where
// a word ends; a text whose advance fits its first line stays on it whole,
// whatever a glyph's overhang past its advance; only a word wider than a
// whole line breaks inside, where the line ends. A box made as wide as a
// text's advance is filled by the same measure.
qreal breakLines(QTextLayout& layout, const LineFlow& flow);
// The lines `clamped` takes for `text` in `font` at `width`.
int clampedLines(const QString& text, const QFont& font, qreal width, int maxLines);
// What a reader is told of `text` drawn by `clamped` in `font` at `width`:
// the text where it shows whole, else the lines drawn, the last ending in
// the ellipsis.
QString clampedText(const QString& text, const QFont& font, qreal width, int maxLines);
// The part of `text` that `maxLines` lines of any width can show: its first
// paragraphs, each no longer than a line can hold. What a text shown cut
// asks room for is measured on it, never on the whole text.
QString clampedPart(const QString& text, int maxLines);
// The most lines a text of another party's words (a refusal's message, a
// failed load's reason) takes where a page shows it; what is left over is
// cut with an ellipsis, and the whole goes to the log.
inline constexpr int kWordsLines = 5;
// The width of the longest word of `text` in `font`: what wrapping cannot
// break without cutting a word (a hyphen is a place to break).
qreal longestWord(const QString& text, const QFont& font);
// Notes a text that something else lays out and draws in `w` (an editor's
// placeholder, the lines of a text view): `text` in `font`, put in `box`
// by `align`, cut where it does not fit unless it scrolls.
void note(QWidget* w, const QRectF& box, Qt::Alignment align, const QString& text, const QFont& font, TextFit fit);
// Notes one line that was drawn by other means (a shaped text kept for
// reuse): `text` put in `box` by `align`, `cut` when an ellipsis ended it.
void noteLine(QPainter& p, const QRectF& box, Qt::Alignment align, const QString& text, TextFit fit, bool cut);
// Draws a laid-out text (its lines set already) with its top left at `at`,
// and notes it as a wrapped text put in `box` by `align`.
void layout(QPainter& p, const QTextLayout& layout, const QPointF& at, const QRectF& box,
            Qt::Alignment align = Qt::AlignLeft);
// Notes a wrapped text drawn in `box`: its longest line is `lineWidth` and
// it needs `needHeight` at the box's width.
void noteBlock(QPainter& p, const QRectF& box, Qt::Alignment align, const QString& text, qreal lineWidth,
               qreal needHeight, const QStringList& lines = {});
// The lines of a laid-out text in the order it broke them.
QStringList linesOf(const QTextLayout& layout);
// Notes each line of a text laid out by Qt (a Markdown block, a code
// block, a text document's paragraph) drawn with its top left at `at`, as
// a text of its own: what part of it `clip` lets be seen where a clip is
// given, whole or scrolling sideways by `fit`.
void noteLaidOut(QPainter& p, const QTextLayout& layout, const QPointF& at, TextFit fit = TextFit::whole,
                 const QRectF& clip = QRectF());

}  // namespace DrawnText

}  // namespace tavlen
