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
// The code is laid out in chunks of lines, each its own QTextLayout: while
// an answer streams into a long code block only the chunks whose text or
// colours changed (usually the last) are laid out again.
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

    CodeBlockLayout();
    ~CodeBlockLayout();

    // Sets the code and language; re-highlights and re-lays only what changed.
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
    // than the card means it scrolls sideways.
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

private:
    struct Chunk;
    void layoutChunk(Chunk& c) const;
    void place();

    QString code_;
    QString lang_;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    qreal linesHeight_ = 0;
    qreal width_ = 0;
    qreal lineHeight_ = 0;
    int relaid_ = 0;
};

}  // namespace tavlen
