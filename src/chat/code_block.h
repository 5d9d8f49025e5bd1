#pragma once
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

#include "chat/highlighter.h"

class QPainter;

namespace tavlen {

// The painted card of one fenced code block: a 36-high header naming the
// language (or "code") with room for the copy button on its trailing side,
// then the highlighted code in the mono face at 13, line spacing 4, 16 of
// padding, never wrapped (the card scrolls sideways instead).
//
// The code is laid out in chunks of lines, each its own QTextLayout, of at
// most `kChunkLines` lines and about `kChunkChars` characters: a line longer
// than `kLineChars` is shown in parts of that length, one under another,
// since no layout can take a line of millions of characters, and a screen
// of such parts stays within what the window keeps laid out (`LaidPart`)
// rather than being laid out again on every paint. Every line is one
// fixed step below the last, so the card's height is known from its count
// of lines alone. While an answer streams into a long code block only its
// last chunk is coloured and laid out again; a chunk is laid out when it is
// drawn or pointed at, and only the parts laid out or drawn last in the
// window keep their layouts (`LaidPart`).
//
// The copy button is a widget of the message view, placed over
// `copyButtonArea()`; it copies `code()` exactly as the parser gave it.
class CodeBlockLayout {
public:
    static constexpr qreal kRadius = 16;
    static constexpr qreal kHeaderHeight = 36;
    static constexpr qreal kHeaderLeading = 16;
    static constexpr qreal kHeaderTrailing = 8;
    static constexpr qreal kLabelSize = 12;
    static constexpr qreal kCodeSize = 13;
    static constexpr qreal kLineSpacing = 4;
    static constexpr qreal kPadding = 16;
    static constexpr int kChunkLines = 48;
    static constexpr qsizetype kChunkChars = 16'384;
    static constexpr qsizetype kLineChars = 256;

    CodeBlockLayout();
    ~CodeBlockLayout();

    // Sets the code (line feeds only, as the parser gives it) and language;
    // colours and lays out again only what changed. Code that goes on from
    // the last one in the same buffer is taken as grown, not compared.
    void set(const QString& code, const QString& lang);
    // Colours come from the theme in force when laid out; after a theme
    // change the next `set` or `relayColors` applies the new ones.
    void relayColors();

    const QString& code() const { return code_; }
    const QString& lang() const { return lang_; }
    // The header's text: the language as written, or "code".
    QString label() const;

    // Card height: header, padding, the lines, padding.
    qreal height() const;
    // Width the code needs (widest line plus padding on both sides): wider
    // than the card means it scrolls sideways. A chunk not laid out yet
    // counts its longest line in average characters.
    qreal contentWidth() const;
    // The largest useful sideways scroll for a card of `cardWidth`.
    qreal maxScroll(qreal cardWidth) const;
    // The header area right of the label, for the copy button (card coordinates).
    QRectF copyButtonArea(qreal cardWidth) const;

    // Paints the card into `card`, the code scrolled left by `scrollX`.
    // Only the chunks that cross `clip` are drawn.
    // Characters [selStart, selEnd) of the code get the selection's background.
    void paint(QPainter* p, const QRectF& card, qreal scrollX, const QRectF& clip, int selStart = 0, int selEnd = 0,
               const QColor& selection = QColor()) const;
    // The cursor position in `code()` nearest to `local` (card coordinates,
    // the code scrolled by `scrollX`).
    int cursorAt(const QPointF& local, qreal scrollX) const;

    // Number of chunks laid out by the last `set` (for tests and benchmarks).
    int relaidChunks() const { return relaid_; }
    // Chunks that hold a layout now (tests).
    int laidChunks() const;

private:
    struct Chunk;
    void layoutChunk(Chunk& c) const;
    // The chunk's layout, made again when it was let go.
    QTextLayout& laidOut(Chunk& c) const;
    qreal topOf(const Chunk& c) const;
    void place();

    QString code_;
    QString lang_;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    qreal linesHeight_ = 0;
    mutable qreal width_ = 0;
    qreal lineHeight_ = 0;
    qreal charWidth_ = 0;
    int relaid_ = 0;

};

}  // namespace tavlen
