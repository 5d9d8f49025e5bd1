#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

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
// Linear in the text length on any input, hostile runs of asterisks,
// brackets or backticks included.
namespace MarkdownInline {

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

Text parse(QStringView source);

// True for the addresses a click may open: http, https and mailto.
bool isOpenable(QStringView url);

}  // namespace MarkdownInline

}  // namespace tavlen
