#pragma once
#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;

namespace tavlen {

// A wrapped text of one Markdown block, laid out in pieces of a few
// thousand characters. Each piece is a QTextLayout; it keeps every line but
// its last (which may have been cut short by the piece's end) and the next
// piece starts where that line started, so lines wrap exactly as in one
// layout. A piece whose text and formats did not change is not laid out
// again: a paragraph that grows while an answer streams costs the length of
// its last piece, and a 1 MB line is laid out in bounded steps instead of
// one huge shaping pass.
// The part of the selection [selStart, selEnd) that falls in a layout of
// the characters [start, end), counted from the layout's first character, as
// the format list QTextLayout::draw takes: empty when they do not meet.
QList<QTextLayout::FormatRange> selectionFormats(int selStart, int selEnd, int start, int end, const QColor& color);

class MdTextFlow {
public:
    static constexpr int kPieceChars = 2048;

    MdTextFlow();
    ~MdTextFlow();

    // Lays out `text` (line feeds break lines) wrapped to `width`, with
    // `spacing` between lines. Returns the height. A text that `stays` (it
    // will not grow again) is not copied into the pieces: they hold it and
    // point into it. A growing one is copied, so that a piece kept from an
    // earlier frame holds no earlier whole text.
    qreal layout(const QString& text, const QFont& font, const QList<QTextLayout::FormatRange>& formats, qreal width,
                 qreal spacing, bool stays = false);
    qreal height() const { return height_; }
    // Width of the first line's text (a list marker's own width).
    qreal firstLineWidth() const;

    // Draws the lines that cross `clip` (all when clip is null) with the
    // painter's pen as the default colour; characters [selStart, selEnd)
    // get the selection's background.
    void draw(QPainter* p, const QPointF& at, const QRectF& clip = QRectF(), int selStart = 0, int selEnd = 0,
              const QColor& selection = QColor()) const;
    // The character offset under `local`, or -1 outside the text.
    int offsetAt(const QPointF& local) const;
    // The cursor position nearest to `local` (for selecting by dragging).
    int cursorAt(const QPointF& local) const;

    // Pieces laid out by the last `layout` call.
    int relaidPieces() const { return relaid_; }

    // A flow that defers, given a text of more than `kDeferChars` plain
    // characters whose lines are short enough, splits it at line feeds and
    // lays out only the pieces asked for by `layoutRange`; the others stand
    // in with estimated heights and are not drawn. A pasted text of
    // megabytes would otherwise hold the window for seconds.
    static constexpr int kDeferChars = 100'000;
    void setDeferred(bool on) { deferred_ = on; }
    // How many pieces wait for their layout.
    size_t waiting() const { return waiting_; }
    // True while the text is split at its line feeds: its pieces are the
    // same at every width.
    bool deferring() const { return !deferredText_.isEmpty(); }
    // The last piece that starts at or above `y` (0 when none does), and
    // where a piece lies.
    size_t pieceAt(qreal y) const;
    QRectF pieceRect(size_t k) const;
    // Lays out the waiting pieces that reach into [from, to); returns how far
    // the text at `keep` moved down.
    qreal layoutRange(qreal from, qreal to, qreal keep);

private:
    struct Piece;
    bool layoutDeferred(const QString& text, const QFont& font, qreal width, qreal spacing);
    void layPiece(Piece& p, const QFont& font, qreal width, qreal spacing, bool keepAll);
    void place();
    // A piece's layout, its lines laid out again when they were let go: a
    // long text keeps its characters, heights and counts of lines, and
    // only the parts laid out or drawn last keep their lines and glyphs
    // (`LaidPart`).
    QTextLayout& restoreLines(Piece& p) const;
    std::vector<std::unique_ptr<Piece>> pieces_;
    bool deferred_ = false;
    QString deferredText_;
    size_t waiting_ = 0;
    QFont font_;
    qreal width_ = -1;
    qreal spacing_ = 0;
    qreal height_ = 0;
    int relaid_ = 0;
};

}  // namespace tavlen
