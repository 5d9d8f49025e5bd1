#pragma once
#include <QString>
#include <vector>

#include "chat/markdown_block.h"

namespace tavlen {

// Splits an answer's Markdown into blocks: paragraphs, headings, fenced code,
// list items, quotes and rules. One pass over the lines, no backtracking, no
// regular expressions; any prefix of a document is accepted (an unclosed
// fence runs to the end of the text).
//
// Two ways to use it:
//  - `MarkdownParser::parse(text)`: a pure function, the blocks of `text`.
//  - An instance fed a growing text with `update(text)`, as the streaming
//    reveal does on every tick. It keeps the parser's state at the start of
//    the last unfinished line and, when the new text begins with everything
//    it parsed before that point, goes on from there: a tick costs the length
//    of the new text's tail, not of the whole answer. Any other text (edited,
//    shortened) is parsed from the start. Both give the same blocks.
//
// Line ends: CR LF and lone CR are read as line feeds.
//
// A paragraph longer than twice `kPiece` is cut into blocks of about
// `kPiece` at a space or line feed (the later ones marked `follows`), and
// the parser keeps its state after each cut, inside a line too: an answer
// of one endless line costs a frame the length of its last piece. A cut
// falls only between inline constructs (`MarkdownInline::bounds`), so each
// block's inline Markdown, read with its `before` and `after`, reads as the
// whole paragraph's does there; while a construct that text yet to come may
// still close is open, the blocks after its start are cut as the text so
// far reads and are made again on the next update (a construct reaches at
// most `MarkdownInline::kReach`, so that is bounded too). A quote is cut
// at a space a piece on, and a list item or heading that long keeps its
// first piece and goes on as a paragraph that follows it. A block's text
// shares the parsed text's characters (`SharedText`) where it is a part of
// it as written.
//
// A long text is read in stretches: every `kMarkEvery` characters or so, at
// the start of a line, or where it goes on inside a paragraph's line cut
// into blocks, the parser notes where it was (`marks`). The blocks between
// two marks can be read again from the first (`read`), so a holder of a
// long answer may let go of blocks it does not show (`release`) and read
// them again when it needs them.
class MarkdownParser {
public:
    static constexpr qsizetype kPiece = 16'384;
    static constexpr qsizetype kMarkEvery = 8192;

    static std::vector<MarkdownBlock> parse(const QString& text);

    // Parses `text`, resuming from the previous call where it can. Returns
    // the blocks of `text`. A caller whose text only `grows` (an answer
    // still streaming, written only by appending) spares the comparison of
    // all that was read before: only the last piece of it is compared, and
    // a text that differs there, or is shorter, is read from the start.
    const std::vector<MarkdownBlock>& update(const QString& text, bool grows = false);

    // The blocks from `first()` on: all of them while none were released.
    const std::vector<MarkdownBlock>& blocks() const { return blocks_; }
    // The number of the first block `blocks()` holds.
    size_t first() const { return first_; }
    // The text the blocks were read from, line ends normalised.
    const QString& text() const { return text_; }
    // Whether `text` is the one the last `update` was given, by its buffer:
    // a buffer the parser shares is never written, so it holds that text.
    bool holds(const QString& text) const {
        return text.constData() == input_.constData() && text.size() == input_.size();
    }
    // Blocks before this number are identical (same content, same position)
    // to those of the previous `update`; the ones from here on may differ.
    // After a full re-parse it is 0.
    size_t unchangedCount() const { return unchanged_; }
    // Blocks before this number stay whatever the text goes on with.
    size_t settled() const { return resumeBlocks_; }

    void reset();

    // Internal state at a line boundary; public only so the parser's steps
    // can be free functions of its implementation file.
    struct State {
        qsizetype paraStart = -1;  // offset of the first pending paragraph line
        qsizetype paraEnd = -1;    // end of the last pending paragraph line
        QString quote;             // pending quote lines joined by line feeds
        int quoteLines = 0;
        bool inCode = false;
        qsizetype codeStart = -1;  // offset of the first line inside the fence
        qsizetype codeEnd = -1;    // end of the last line inside the fence
        QString lang;
        bool follows = false;      // the pending paragraph goes on from a cut one
        char32_t before = 0;       // the character before it, where it was cut inside a word
        bool midLine = false;      // the state was kept at a cut inside a line
        qsizetype decided = 0;     // the end of the text the state was decided by
        qsizetype retry = 0;       // a paragraph that could not be cut yet is read again from this end
    };

    // Where the parser was at the start of a line, or inside a cut line:
    // block `block` is the first one emitted after it. A mark inside a
    // line was taken when the text reached `read`, and what was emitted
    // before it was decided by that much of the text.
    struct Mark {
        qsizetype at = 0;
        State state;
        size_t block = 0;
        qsizetype read = 0;
    };
    // The marks of the text so far, in order; none at its start.
    const std::vector<Mark>& marks() const { return marks_; }
    // Lets go of the blocks before number `block` (at most `settled()`).
    void release(size_t block);
    // The blocks emitted after mark `from` and before mark `to` in `text`,
    // the text the marks were taken in.
    static std::vector<MarkdownBlock> read(const QString& text, const Mark& from, const Mark& to);

private:
    QString input_;            // the text of the last update as it was given
    QString text_;             // the same, line ends normalised (shares input_'s buffer when it had no CR)
    State resume_;             // state after the last complete line
    size_t resumeBlocks_ = 0;  // blocks emitted before that point (counting released ones)
    qsizetype resumeAt_ = 0;   // offset just after that line's line feed
    std::vector<MarkdownBlock> blocks_;  // from block `first_` on
    size_t first_ = 0;
    std::vector<Mark> marks_;
    size_t unchanged_ = 0;
};

}  // namespace tavlen
