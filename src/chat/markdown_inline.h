#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <utility>
#include <vector>

#include "chat/markdown_block.h"

namespace tavlen {

// The inline Markdown inside one block: code spans, strong emphasis,
// emphasis, strike-through and links. `parse` turns a block's text into its
// visible text plus runs of style; the renderer maps styles to fonts and
// colours. The grammar follows CommonMark's inline rules (delimiter runs,
// flanking, the rule of three, links that cannot nest) with:
//  - inline links "[label](destination)" with an optional quoted title,
//    and autolinks "<https://...>" / "<name@host>";
//  - backslash escapes of ASCII punctuation;
//  - everything else kept verbatim: whitespace, line breaks, raw HTML and
//    entities are text, never interpreted.
// Only http, https and mailto destinations become links; a link to any other
// address shows its label as plain text.
//
// Two bounds keep what a construct depends on near it: a construct reaches
// at most `kReach` units, from its first mark to its last (a link's closing
// parenthesis), and a run of more than `kLongestRun` marks or backticks is
// text. A longer one reads as text.
//
// Linear in the text length on any input, hostile runs of asterisks,
// brackets or backticks included.
namespace MarkdownInline {

inline constexpr qsizetype kReach = qsizetype(1) << 18;
inline constexpr qsizetype kLongestRun = 32;

enum Style : quint8 {
    Plain = 0,
    Code = 1,
    Strong = 2,
    Emphasis = 4,
    Strike = 8,
};

struct Run {
    qsizetype start = 0;   // UTF-16 offset into Text::text
    qsizetype length = 0;  // UTF-16 units
    quint8 style = Plain;  // a combination of Style bits
    int link = -1;         // index into Text::links, or -1

    bool operator==(const Run&) const = default;
};

struct Text {
    QString text;           // what is shown: markup removed
    std::vector<Run> runs;  // cover `text` in order; neighbours differ
    QStringList links;      // destinations of the link runs

    // The destination of the link under UTF-16 offset `pos`, or empty.
    QString linkAt(qsizetype pos) const;
};

// The characters beside a text in the paragraph it was cut from: a run of
// marks at an edge of the text is read with its neighbour there. A line
// feed stands for a space, a line break or the paragraph's own edge.
struct Edges {
    char32_t before = U'\n';
    char32_t after = U'\n';
};

Text parse(QStringView source, Edges edges = {});
// A block's text, read with the characters beside it in its paragraph.
Text parse(const MarkdownBlock& block);

// Where a paragraph may be cut into pieces that each read, with their
// edges, as that stretch of the whole paragraph does.
struct Bounds {
    // Stretches [first, second) that no cut may fall strictly inside: every
    // construct from its first mark to its last, an escape, a run of marks
    // (a run too long to be markup only near its ends, so that both parts
    // of it stay too long), an image's "![". In order, apart.
    std::vector<std::pair<qsizetype, qsizetype>> held;
    // Text that may still follow changes nothing before this offset: where
    // the first construct begins that more text could still form or undo
    // (an opener that a later closer can reach, a link or an autolink cut
    // off by the end, a run at the end). The text's size when none can.
    qsizetype settled = 0;
};
Bounds bounds(QStringView source, Edges edges = {});

// True for the addresses a click may open: http, https and mailto.
bool isOpenable(QStringView url);

}  // namespace MarkdownInline

}  // namespace tavlen
