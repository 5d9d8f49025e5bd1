#pragma once
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "chat/markdown_block.h"
#include "chat/markdown_parser.h"
#include "service/shared_text.h"

class QPainter;

namespace tavlen {
class CodeBlockLayout;

// A Markdown answer laid out for painting: the blocks of the parser, each
// with its own cached layout (QTextLayout per text block, a CodeBlockLayout
// per code block), stacked 14 apart, every size derived from one base text
// size (16 in the transcript, 13.5 in the help panel).
//
// `setText` re-parses incrementally and lays out again only the blocks whose
// content changed, so a reveal tick of a long streaming answer costs about
// the size of its last block. The document draws only the blocks that cross
// the clip rectangle. It takes the answer and the length of it to show, and
// reads that part where it lies, never copying it.
//
// A long document (one that defers) holds its blocks by stretches of about
// `MarkdownParser::kMarkEvery` characters: only the stretches near what was
// last laid out or drawn, and the open one at the end, keep their blocks and
// layouts (`kHeld`); the others keep their place and height alone and read
// their blocks again from the text when they are needed. What a long answer
// holds beside its text is then bounded by the stretches it keeps, whatever
// the shape of its blocks.
//
// Text is never interpreted as HTML: every character of the answer that is
// not Markdown markup is drawn as written. Links (http, https, mailto only)
// are found with `linkAt`; opening them is the view's job
// (QDesktopServices::openUrl).
//
// Coordinates are relative to the document's top-left corner.
//
// A streaming answer row keeps one document per message id (next to the
// message's RevealState, outside any widget) and on every reveal tick does:
//   if (reveal.tick(text, final)) { doc.setText(text, reveal.units(text), true); update(); }
// then paints with `paint(&p, origin, event->rect())`. Only the blocks whose
// content changed are laid out again (usually the last), and for a long last
// paragraph or code block only its last piece or chunk of lines.
class MarkdownDocument {
public:
    static constexpr qreal kBlockSpacing = 14;
    static constexpr qreal kBulletPull = 6;
    static constexpr qreal kHeadingTop = 6;
    static constexpr qreal kRulePadding = 4;
    static constexpr qreal kBulletIndentStep = 20;
    static constexpr qreal kBulletIndent = 4;
    static constexpr qreal kMarkerMinWidth = 12;
    static constexpr qreal kMarkerSpacing = 10;
    static constexpr qreal kQuoteBar = 3;
    static constexpr qreal kQuoteSpacing = 12;

    explicit MarkdownDocument(qreal size = 16);
    ~MarkdownDocument();
    MarkdownDocument(const MarkdownDocument&) = delete;
    MarkdownDocument& operator=(const MarkdownDocument&) = delete;

    qreal size() const { return size_; }

    // Sets the Markdown text. `grows`: the text only ever grew since the
    // last call (an answer still streaming), see `MarkdownParser::update`.
    void setText(const QString& text, bool grows = false) { setText(text, text.size(), grows); }
    // Shows the first `length` UTF-16 units of `text` (the part of an answer
    // revealed so far), read where they lie: only a text with a CR is read
    // through a copy of its own with line feeds only, made as it grows.
    void setText(const QString& text, qsizetype length, bool grows);
    // Sets the width the blocks wrap to; a new width lays everything out again.
    void setWidth(qreal width);
    qreal width() const { return width_; }
    // Lays everything out again with the colours of the theme in force.
    void themeChanged();

    qreal height() const { return height_; }
    // The number of blocks.
    size_t blockCount() const;
    // Every block as the parser gives it, those of the stretches let go read
    // again (tests; it costs the length of the text).
    std::vector<MarkdownBlock> blocks() const;
    // The area of block `i`, for following the end of a streaming answer;
    // of a block in a stretch let go, that stretch's area.
    QRectF blockRect(size_t i) const;
    // The last block that starts at or above `y` (0 when none does).
    size_t blockAt(qreal y) const;

    // Paints the blocks that cross `clip` (everything when clip is null),
    // the document's top-left corner at `origin`.
    void paint(QPainter* p, const QPointF& origin, const QRectF& clip = QRectF());

    // The destination of the link under `pos`, or empty.
    QString linkAt(const QPointF& pos) const;

    // Code blocks: which one is under `pos` (-1 for none), its card, its
    // code (what the copy button copies) and its sideways scroll.
    int codeBlockAt(const QPointF& pos) const;
    QRectF codeCard(int block) const;
    QString codeOf(int block) const;
    QRectF copyButtonArea(int block) const;
    // The code blocks whose cards are laid out now, for their copy buttons.
    std::vector<int> laidCode() const;
    qreal codeScroll(int block) const;
    // Scrolls a code block sideways by `dx`, kept within its content.
    // Returns true when the offset changed.
    bool scrollCode(int block, qreal dx);

    // Selection, within one block at a time: paragraphs, list item texts
    // and code can be selected; headings, quotes and rules cannot.
    // Offsets count UTF-16 units of the block's visible text (markup
    // removed) or of its code.
    struct Position {
        int block = -1;
        int offset = 0;
    };
    // The position under `pos` for starting or extending a selection;
    // block -1 when `pos` is over nothing selectable.
    Position hit(const QPointF& pos) const;
    // The cursor nearest to `pos` inside a given block (while dragging).
    int offsetIn(int block, const QPointF& pos) const;
    void select(int block, int from, int to);
    void clearSelection() { selBlock_ = -1; }
    bool hasSelection() const { return selBlock_ >= 0 && selEnd_ > selStart_; }
    // The selected characters as plain text (line feeds between lines).
    QString selectedText() const;

    // Where the text of block `i` starts (after a list marker or quote bar).
    qreal textLeft(size_t i) const;

    // Blocks laid out again by the last setText/setWidth (tests, benchmarks).
    int relaidBlocks() const { return relaid_; }
    // Blocks the last setText found as they were (tests).
    size_t unchangedBlocks() const { return parser_.unchangedCount(); }
    // Stretches that hold their blocks now, the open one at the end among
    // them, and how many the document keeps besides the ones near the area
    // last laid out and the one that holds the selection.
    size_t heldStretches() const;
    static constexpr size_t kHeld = 2;

    // A document of more than `kDeferChars` characters that defers lays out
    // only the blocks asked for by `layoutRange` (and always its last block);
    // the others stand in with estimated heights, are not drawn and answer
    // no pointer. An answer of an imported session can be tens of
    // megabytes: shaping all of it would freeze the window for seconds.
    static constexpr qsizetype kDeferChars = 100'000;
    void setDeferred(bool on) { deferred_ = on; }
    bool deferring() const { return deferred_ && chars_ > kDeferChars; }
    // The parse of a text, made on any thread: splitting tens of megabytes
    // into blocks takes a good part of a second, which the window must not
    // wait for. `adopt` takes it as `setText(parsed.text)` would. Its
    // stretches are made there, each let go with what its height is
    // estimated from, and the last one's blocks ready for their estimates.
    struct Item;
    struct Stretch;
    struct Parsed {
        QString text;
        QString normal;  // the text with line feeds only, when it had a CR
        MarkdownParser parser;
        std::vector<Stretch> stretches;
        size_t marks = 0;
        Parsed();
        ~Parsed();
        Parsed(Parsed&&) noexcept;
        Parsed& operator=(Parsed&&) noexcept;
    };
    static Parsed parse(const QString& text);
    void adopt(Parsed parsed);

    // How many blocks wait for their layout.
    size_t waiting() const { return pending_; }
    // Lays out the waiting blocks that reach into [from, to), until the
    // range holds none. Returns how far the content at `keep` moved down
    // (the blocks wholly above it that changed height).
    qreal layoutRange(qreal from, qreal to, qreal keep);

private:
    // The text the parser reads: the one given, or a copy of it with line
    // feeds only once a CR was seen in it.
    struct Source {
        QString given;
        qsizetype length = 0;
        qsizetype scanned = 0;  // units of `given` known to hold no CR
        bool crs = false;
        GrowingText normal;     // `given` with line feeds only, once it had a CR
        qsizetype normalFrom = 0;
        bool lastCr = false;
        QString input(const QString& text, qsizetype length, bool grows);
    };
    // Takes the parser's text after it changed: the open stretch's blocks
    // as in the original streaming document, then the stretches the
    // parser's new marks close.
    void absorb(const QString& input, bool grows);
    void layoutItem(Item& item) const;
    void close(Item& item);
    void estimateItem(Item& item) const;
    // Lays the block out or, in a document that defers, estimates it unless
    // it is the last.
    void layOutOrEstimate(Item& item, bool last);
    // Stacks the stretches from `stretch` on, in it the blocks from its
    // block `item` on; the ones before stay where they are.
    void place(size_t stretch = 0, size_t item = 0);
    // Stacks a held stretch's blocks from `from` on; returns its bottom.
    qreal stack(Stretch& s, size_t from) const;
    // Reads a stretch's blocks again and lays them out as they were.
    void hold(Stretch& s);
    // Lets go of the stretches kept longest unused past `kHeld`.
    void letGo();
    size_t stretchOf(size_t block) const;
    size_t stretchAt(qreal y) const;
    Item* item(size_t block) const;
    qreal estimate(const Stretch& s) const;
    const QFontMetricsF& metrics(int key) const;

    qreal size_;
    qreal width_ = 0;
    qreal height_ = 0;
    Source source_;
    MarkdownParser parser_;
    // Never empty once a text was set: the last one is open, its blocks the
    // parser's `blocks()`.
    std::vector<Stretch> stretches_;
    size_t marksTaken_ = 0;
    mutable quint64 used_ = 0;
    bool dark_ = true;
    int relaid_ = 0;
    bool deferred_ = false;
    qsizetype chars_ = 0;
    size_t pending_ = 0;
    mutable std::map<int, QFontMetricsF> metrics_;  // for estimates, by heading level (0 body, -1 code)
    int selBlock_ = -1;
    int selStart_ = 0;
    int selEnd_ = 0;
};

}  // namespace tavlen
